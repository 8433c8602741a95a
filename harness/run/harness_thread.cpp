#include "run/harness_thread.hpp"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>
#include <utility>

#include "core/page_size.hpp"
#include "panic/panic.hpp"
#include "panic/stack_guard.hpp"
#include "panic/thread_identity.hpp"
#include "qor/panic.hpp"
#include "qor/thread.hpp"
#include "run/thread_stack_pool.hpp"
#include "run/thread_start_hook.hpp"

namespace qor {

// What the new thread and its handle share. The thread holds a reference of
// its own, so a detached thread keeps it alive for as long as it runs.
struct HarnessThread::Shared {
    ThreadOptions options;
    std::function<void()> entry;
    //! A pooled stack, handed back once the thread has been joined (a
    //! detached thread keeps it); none when the C library gave the stack.
    std::optional<ThreadStack> stack;
    //! Written by the thread before it ends; read by `join` after it ended.
    bool panicked = false;
};

namespace {

// Gives `attributes` a stack of `size` bytes: a pooled one, which is
// returned, or one the C library will map.
//
// ThreadSanitizer keeps about 900 KiB of its own state in each thread's
// static TLS, which the C library carves out of a stack the caller provides.
// It enlarges the stacks the C library maps to make room, but cannot enlarge
// a provided one, and small test stacks then fail to start. Under it,
// harness threads take the C library's stacks and the guard reads their
// bounds; a size the C library rejects is raised to the next page multiple
// and tried once more.
#if defined(__SANITIZE_THREAD__)
IoResult<std::optional<ThreadStack>> set_stack(pthread_attr_t& attributes, std::size_t size) {
    int result = ::pthread_attr_setstacksize(&attributes, size);
    if (result == EINVAL && size <= std::numeric_limits<std::size_t>::max() - page_size())
        result = ::pthread_attr_setstacksize(&attributes, whole_pages(size));
    if (result != 0)
        return IoError::os(result);
    return std::optional<ThreadStack>();
}
#else
IoResult<std::optional<ThreadStack>> set_stack(pthread_attr_t& attributes, std::size_t size) {
    IoResult<ThreadStack> stack = take_thread_stack(size);
    if (!stack)
        return stack.error();
    if (const int result =
            ::pthread_attr_setstack(&attributes, stack.value().base(), stack.value().size);
        result != 0) {
        give_back_thread_stack(stack.value());
        return IoError::os(result);
    }
    return std::optional(stack.value());
}
#endif

// The stack size threads get when nobody asks for one: the C library's
// default, which follows the stack size limit.
std::size_t default_stack_size() {
    static const std::size_t size = [] {
        pthread_attr_t defaults;
        std::size_t value = 0;
        if (::pthread_getattr_default_np(&defaults) == 0) {
            (void)::pthread_attr_getstacksize(&defaults, &value);
            (void)::pthread_attr_destroy(&defaults);
        }
        // glibc's own fallback when the limit says nothing usable.
        return value != 0 ? value : static_cast<std::size_t>(2 * 1024 * 1024);
    }();
    return size;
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
    std::optional<ThreadStackGuard> stack_guard;
    if (shared.stack)
        stack_guard.emplace(shared.stack->guard());
    else
        stack_guard.emplace();
    if (shared.options.name)
        set_current_thread_name(*shared.options.name);
    shared.panicked = run_in_test_context(shared.options.context, shared.entry).has_value();
    return nullptr;
}

IoResult<HarnessThread> HarnessThread::spawn(ThreadOptions options, std::function<void()> entry) {
    ThreadAttributes attributes;
    if (attributes.init_result() != 0)
        return IoError::os(attributes.init_result());
    const std::size_t size = std::max(options.stack_size.value_or(default_stack_size()),
                                      static_cast<std::size_t>(PTHREAD_STACK_MIN));
    IoResult<std::optional<ThreadStack>> stack = set_stack(attributes.get(), size);
    if (!stack)
        return stack.error();
    auto shared =
        std::make_shared<Shared>(Shared{std::move(options), std::move(entry), stack.value()});
    auto thread_reference = std::make_unique<std::shared_ptr<Shared>>(shared);
    pthread_t thread{};
    if (const int result =
            create_unhooked_thread(&thread, &attributes.get(), thread_main, thread_reference.get());
        result != 0) {
        if (stack.value())
            give_back_thread_stack(*stack.value());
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
    // Its stack stays mapped for good: nobody learns when the thread is gone.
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
    if (shared_->stack)
        give_back_thread_stack(*shared_->stack);
    return shared_->panicked;
}

namespace {

std::unique_ptr<HarnessThread> spawn_for_test_code(std::optional<std::string> name,
                                                   std::function<void()> entry) {
    IoResult<HarnessThread> spawned = HarnessThread::spawn(
        ThreadOptions{.name = std::move(name), .context = current_test_context()},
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
