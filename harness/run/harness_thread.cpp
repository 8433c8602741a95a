#include "run/harness_thread.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

#include "panic/panic.hpp"
#include "panic/stack_guard.hpp"
#include "panic/thread_identity.hpp"
#include "qor/panic.hpp"
#include "qor/thread.hpp"
#include "run/thread_start_hook.hpp"

namespace qor {

// What the new thread and its handle share. The thread holds a reference of
// its own, so a detached thread keeps it alive for as long as it runs.
struct HarnessThread::Shared {
    ThreadOptions options;
    std::function<void()> entry;
    //! Written by the thread before it ends; read by `join` after it ended.
    bool panicked = false;
};

namespace {

// Sets the stack size, raised to the system minimum; a size the system still
// rejects is raised to the next page multiple and tried once more.
int set_stack_size(pthread_attr_t& attributes, std::size_t requested) {
    std::size_t size = std::max(requested, static_cast<std::size_t>(PTHREAD_STACK_MIN));
    const int result = ::pthread_attr_setstacksize(&attributes, size);
    if (result != EINVAL)
        return result;
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page <= 0)
        return result;
    const auto page_size = static_cast<std::size_t>(page);
    if (size > std::numeric_limits<std::size_t>::max() - page_size)
        return result;
    size = (size + page_size - 1) / page_size * page_size;
    return ::pthread_attr_setstacksize(&attributes, size);
}

// Owns thread attributes for the duration of one spawn.
class ThreadAttributes {
  public:
    ThreadAttributes() : init_result_(::pthread_attr_init(&attributes_)) {}
    ~ThreadAttributes() {
        // Destroying initialised attributes cannot fail on Linux; nothing to report.
        if (init_result_ == 0)
            (void)::pthread_attr_destroy(&attributes_);
    }
    ThreadAttributes(const ThreadAttributes&) = delete;
    ThreadAttributes& operator=(const ThreadAttributes&) = delete;

    int init_result() const { return init_result_; }
    pthread_attr_t& get() { return attributes_; }

  private:
    pthread_attr_t attributes_{};
    int init_result_;
};

}  // namespace

void* HarnessThread::thread_main(void* argument) {
    const std::unique_ptr<std::shared_ptr<Shared>> owned(
        static_cast<std::shared_ptr<Shared>*>(argument));
    Shared& shared = **owned;
    const ThreadStackGuard stack_guard;
    if (shared.options.name)
        set_current_thread_name(*shared.options.name);
    set_thread_capture(shared.options.capture);
    set_current_test(shared.options.test);
    set_thread_check_record(shared.options.checks);
    const SharedCurrentTest& test = shared.options.test;
    shared.panicked =
        catch_panic(shared.entry, test ? std::optional(test->location()) : std::nullopt)
            .has_value();
    set_thread_check_record(nullptr);
    set_current_test(nullptr);
    set_thread_capture(nullptr);
    return nullptr;
}

IoResult<HarnessThread> HarnessThread::spawn(ThreadOptions options, std::function<void()> entry) {
    ThreadAttributes attributes;
    if (attributes.init_result() != 0)
        return IoError::os(attributes.init_result());
    if (options.stack_size) {
        if (const int result = set_stack_size(attributes.get(), *options.stack_size); result != 0) {
            return IoError::os(result);
        }
    }
    auto shared = std::make_shared<Shared>(Shared{std::move(options), std::move(entry)});
    auto thread_reference = std::make_unique<std::shared_ptr<Shared>>(shared);
    pthread_t thread{};
    if (const int result =
            create_unhooked_thread(&thread, &attributes.get(), thread_main, thread_reference.get());
        result != 0) {
        return IoError::os(result);
    }
    // The new thread owns its reference from here on.
    (void)thread_reference.release();
    return HarnessThread(thread, std::move(shared));
}

HarnessThread::HarnessThread(pthread_t thread, std::shared_ptr<Shared> shared)
    : thread_(thread), joinable_(true), shared_(std::move(shared)) {}

HarnessThread::HarnessThread(HarnessThread&& other) noexcept
    : thread_(other.thread_),
      joinable_(std::exchange(other.joinable_, false)),
      shared_(std::move(other.shared_)) {}

HarnessThread& HarnessThread::operator=(HarnessThread&& other) noexcept {
    if (this != &other) {
        detach_if_joinable();
        thread_ = other.thread_;
        joinable_ = std::exchange(other.joinable_, false);
        shared_ = std::move(other.shared_);
    }
    return *this;
}

HarnessThread::~HarnessThread() {
    detach_if_joinable();
}

void HarnessThread::detach_if_joinable() {
    if (!joinable_)
        return;
    joinable_ = false;
    // Detaching a joinable thread cannot fail; nobody waits for its result.
    (void)::pthread_detach(thread_);
}

bool HarnessThread::join() {
    if (!joinable_)
        return false;
    joinable_ = false;
    // Joining fails only for a thread that is not joinable or is the caller:
    // a bug in the harness, not a condition to recover from.
    if (const int result = ::pthread_join(thread_, nullptr); result != 0) {
        QOR_PANIC("failed to join thread: {}", IoError::os(result).describe());
    }
    return shared_->panicked;
}

namespace {

std::unique_ptr<HarnessThread> spawn_for_test_code(std::optional<std::string> name,
                                                   std::function<void()> entry) {
    IoResult<HarnessThread> spawned =
        HarnessThread::spawn(ThreadOptions{.name = std::move(name),
                                           .capture = thread_capture(),
                                           .test = current_test(),
                                           .checks = thread_check_record()},
                             std::move(entry));
    if (!spawned)
        QOR_PANIC("failed to spawn thread: {}", spawned.error().describe());
    return std::make_unique<HarnessThread>(std::move(spawned.value()));
}

}  // namespace

Thread::Thread(std::function<void()> entry)
    : thread_(spawn_for_test_code(std::nullopt, std::move(entry))) {}

Thread::Thread(std::string name, std::function<void()> entry)
    : thread_(spawn_for_test_code(std::move(name), std::move(entry))) {}

Thread::Thread(Thread&& other) noexcept = default;

Thread& Thread::operator=(Thread&& other) noexcept {
    if (this != &other) {
        if (joinable())
            (void)join();
        thread_ = std::move(other.thread_);
    }
    return *this;
}

Thread::~Thread() {
    // Whether it panicked was the owner's to ask; an unasked result is dropped.
    if (joinable())
        (void)join();
}

bool Thread::join() {
    return thread_ && thread_->join();
}

bool Thread::joinable() const {
    return thread_ && thread_->joinable();
}

}  // namespace qor
