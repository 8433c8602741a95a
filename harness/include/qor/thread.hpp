// Starting threads from tests.
//
//   qor::Thread worker("uploader", [] { qor::println("uploading"); });
//   const bool panicked = worker.join();
//
// A qor::Thread starts with the starting thread's captured output installed,
// so what it prints lands in the same test's output (text printed after the
// test has ended is lost), and its failed QOR_EXPECT checks count for that
// test. A panic on it ends only the thread: join() reports it. Threads started
// with std::thread, std::jthread, std::async or pthread_create inherit the
// captured output and the record of failed checks the same way, and a panic
// on one of them ends that thread only (std::async hands it to its future).
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace qor {

class HarnessThread;

class Thread {
  public:
    //! Starts `entry` on an unnamed thread; reports show it as "<unnamed>".
    explicit Thread(std::function<void()> entry);
    //! Starts `entry` on a thread called `name`.
    Thread(std::string name, std::function<void()> entry);

    Thread(Thread&& other) noexcept;
    //! Joins the thread this one held before.
    Thread& operator=(Thread&& other) noexcept;
    //! Joins a thread not joined yet, as std::jthread does.
    ~Thread();

    //! Waits for the thread to end; true when it panicked.
    bool join();
    bool joinable() const;

  private:
    std::unique_ptr<HarnessThread> thread_;
};

}  // namespace qor
