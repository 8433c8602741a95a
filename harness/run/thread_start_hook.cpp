#include "run/thread_start_hook.hpp"

#include <dlfcn.h>

#include <cerrno>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "panic/capture.hpp"
#include "panic/check_record.hpp"
#include "panic/panic.hpp"
#include "panic/stack_guard.hpp"
#include "run/current_test.hpp"

namespace qor {
namespace {

using CreateThread = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

// The next pthread_create after this executable's own: the C library's, or a
// sanitizer's that forwards to it.
CreateThread system_create_thread() {
    static const auto create = reinterpret_cast<CreateThread>(::dlsym(RTLD_NEXT, "pthread_create"));
    return create;
}

// What a hooked thread starts with, handed from the creating thread.
struct InheritedStart {
    void* (*start)(void*);
    void* argument;
    SharedCapture capture;
    SharedCurrentTest test;
    SharedCheckRecord checks;
};

void* start_inheriting_thread(void* raw) {
    const std::unique_ptr<InheritedStart> inherited(static_cast<InheritedStart*>(raw));
    const ThreadStackGuard stack_guard;
    set_thread_capture(inherited->capture);
    set_current_test(inherited->test);
    set_thread_check_record(inherited->checks);
    void* result = nullptr;
    // An exception other than a panic is placed at the test's definition, as
    // on the test's own thread.
    const std::optional<PanicLocation> escape_site =
        inherited->test ? std::optional(inherited->test->location()) : std::nullopt;
    (void)catch_panic([&] { result = inherited->start(inherited->argument); }, escape_site);
    set_thread_check_record(nullptr);
    set_current_test(nullptr);
    set_thread_capture(nullptr);
    return result;
}

}  // namespace

int create_unhooked_thread(pthread_t* thread, const pthread_attr_t* attributes,
                           void* (*start)(void*), void* argument) {
    const CreateThread create = system_create_thread();
    // Without a pthread_create behind this one there is no way to start a
    // thread; the caller reports the error like any other.
    if (create == nullptr)
        return ENOSYS;
    return create(thread, attributes, start, argument);
}

}  // namespace qor

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*start)(void*), void* argument) noexcept {
    const qor::SharedCapture& capture = qor::thread_capture();
    const qor::SharedCurrentTest& test = qor::current_test();
    if (!capture && !test)
        return qor::create_unhooked_thread(thread, attributes, start, argument);
    std::unique_ptr<qor::InheritedStart> inherited(new (std::nothrow) qor::InheritedStart{
        start, argument, capture, test, qor::thread_check_record()});
    if (!inherited)
        return EAGAIN;
    const int result = qor::create_unhooked_thread(thread, attributes, qor::start_inheriting_thread,
                                                   inherited.get());
    // The new thread owns what it inherits from here on.
    if (result == 0)
        (void)inherited.release();
    return result;
}
