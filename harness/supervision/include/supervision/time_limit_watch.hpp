// The per-test time limit inside a supervised child. Each test's time counts
// from the moment its body starts. When a test runs past the limit, the
// watch takes the stack of the test's thread (the thread keeps running; it
// cannot be stopped safely) and hands the test's captured output so far,
// followed by where its thread was, to the handler, which tells the parent;
// the parent then ends the process. The parent keeps a later deadline of its
// own for a child that cannot answer.
#pragma once

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/io_error.hpp"
#include "panic/test_context.hpp"
#include "qor/test_case.hpp"

namespace qor {

class TimeLimitWatch {
  public:
    //! Receives a test past its limit and the text its failure shows.
    using TimeOutHandler = std::function<void(std::size_t test_id, std::string output)>;

    //! Starts watching on a thread of its own; the error when that thread,
    //! or the means to take another thread's stack, cannot be set up.
    static IoResult<std::unique_ptr<TimeLimitWatch>> start(std::chrono::seconds limit,
                                                           TimeOutHandler on_time_out);
    //! Stops watching; waits for a stack being taken.
    ~TimeLimitWatch();
    TimeLimitWatch(const TimeLimitWatch&) = delete;
    TimeLimitWatch& operator=(const TimeLimitWatch&) = delete;

    //! `body`, watched as test `test_id` while it runs. The watch must
    //! outlive every call of the result.
    TestBody watched(std::size_t test_id, TestBody body);

  private:
    using Clock = std::chrono::steady_clock;

    struct Running {
        pthread_t thread{};
        long thread_id = 0;
        SharedTestContext context;
        Clock::time_point deadline;
        //! Its stack is being taken: the thread must not end meanwhile.
        bool inspected = false;
        //! Handed to the handler already.
        bool timed_out = false;
    };

    TimeLimitWatch(std::chrono::seconds limit, TimeOutHandler on_time_out);
    void begin(std::size_t test_id);
    void end(std::size_t test_id);
    void watch_thread_main();
    //! The next test due, if one is due by now; else when the next falls due.
    std::map<std::size_t, Running>::iterator due(Clock::time_point& next);
    std::string time_out_text(const Running& test) const;

    const std::chrono::seconds limit_;
    const TimeOutHandler on_time_out_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::size_t, Running> running_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace qor
