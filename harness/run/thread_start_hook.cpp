#include "run/thread_start_hook.hpp"

#include <dlfcn.h>

#include <cerrno>
#include <memory>
#include <new>
#include <utility>

#include "panic/stack_guard.hpp"
#include "panic/test_context.hpp"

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
    SharedTestContext context;
};

void* start_inheriting_thread(void* raw) {
    const std::unique_ptr<InheritedStart> start(static_cast<InheritedStart*>(raw));
    const ThreadStackGuard stack_guard;
    void* result = nullptr;
    // The thread's report is in the test's output already; the test fails at
    // its end, since the thread's result holds nothing that says it panicked.
    if (run_in_test_context(start->context, [&] { result = start->start(start->argument); }))
        start->context->add_panicked_thread();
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
    qor::SharedTestContext context = qor::current_test_context();
    if (!context)
        return qor::create_unhooked_thread(thread, attributes, start, argument);
    std::unique_ptr<qor::InheritedStart> inherited(
        new (std::nothrow) qor::InheritedStart{start, argument, std::move(context)});
    if (!inherited)
        return EAGAIN;
    const int result = qor::create_unhooked_thread(thread, attributes, qor::start_inheriting_thread,
                                                   inherited.get());
    // The new thread owns what it inherits from here on.
    if (result == 0)
        (void)inherited.release();
    return result;
}
