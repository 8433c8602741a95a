// A thread started by the harness: test threads and the threads test code
// starts through qor::Thread. Each gets the stack-overflow guard, its name,
// the test context it inherits, and a catch around its entry so that a panic
// ends only the thread, never the process.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/io_error.hpp"
#include "panic/test_context.hpp"

namespace qor {

struct ThreadOptions {
    //! The thread's name; the OS is given its first 15 bytes.
    std::optional<std::string> name;
    //! Stack size in bytes, raised to the system minimum (and to a page
    //! multiple when the system insists); the system default when absent.
    std::optional<std::size_t> stack_size;
    //! Installed on the thread while its entry runs; none for a thread that works for no test.
    SharedTestContext context;
};

class HarnessThread {
  public:
    //! Starts `entry` on a new thread, or returns the system's error.
    static IoResult<HarnessThread> spawn(ThreadOptions options, std::function<void()> entry);

    HarnessThread(HarnessThread&& other) noexcept;
    HarnessThread& operator=(HarnessThread&& other) noexcept;
    //! A thread never joined is detached: it finishes on its own.
    ~HarnessThread();

    //! Waits for the thread to end; true when its entry panicked.
    bool join();
    bool joinable() const { return joinable_; }

  private:
    struct Shared;
    HarnessThread(pthread_t thread, std::shared_ptr<Shared> shared);
    //! The new thread's start routine; `argument` is its own reference to the shared state.
    static void* thread_main(void* argument);
    void detach_if_joinable();

    pthread_t thread_{};
    bool joinable_ = false;
    std::shared_ptr<Shared> shared_;
};

}  // namespace qor
