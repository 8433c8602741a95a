// What a thread started for a test carries over from the thread that starts
// it: the capture its prints go to, the test it works for, and the record of
// failed checks. Threads started through qor::Thread and through the
// system's thread facility inherit alike.
#pragma once

#include <functional>
#include <optional>

#include "panic/capture.hpp"
#include "panic/check_record.hpp"
#include "panic/panic.hpp"
#include "run/current_test.hpp"

namespace qor {

struct ThreadInheritance {
    SharedCapture capture;
    SharedCurrentTest test;
    SharedCheckRecord checks;

    //! What the calling thread has installed.
    static ThreadInheritance of_calling_thread();
    //! Whether there is nothing to pass on: no capture and no test.
    bool empty() const { return !capture && !test; }
    //! Runs `entry` on the calling thread with all of it installed, removes it
    //! afterwards, and returns the payload of a panic that escaped `entry`. An
    //! exception other than a panic is placed at the test's definition, as on
    //! the test's own thread.
    std::optional<FailurePayload> run(const std::function<void()>& entry) const;
};

}  // namespace qor
