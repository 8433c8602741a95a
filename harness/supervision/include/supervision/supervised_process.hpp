// Starting the child process of a supervised run, and telling how it ended.
#pragma once

#include <sys/types.h>

#include <string>

#include "core/io_error.hpp"
#include "supervision/child_output.hpp"

namespace qor {

//! A started child, the parent's ends of its channel (close-on-exec) and
//! the files its standard output and error write into.
struct SupervisedProcess {
    pid_t pid = -1;
    int commands_fd = -1;  //!< the parent writes the plan here
    int events_fd = -1;    //!< the child's messages arrive here
    int pidfd = -1;        //!< readable once the child has ended
    ChildOutputFiles output;
};

//! Starts this executable again with this process's arguments and
//! environment, plus the supervision channel's setting naming its ends and
//! its output files, which it gets as its standard output and error.
IoResult<SupervisedProcess> start_supervised_process();

//! Closes the parent's ends of the channel and the child's pidfd and waits
//! for the child to end; returns its wait status.
IoResult<int> finish_supervised_process(SupervisedProcess& process);

//! "the test process was killed by signal 11 (SIGSEGV)" for `signal` 11.
std::string describe_killing_signal(int signal);

//! "signal 11 (SIGSEGV)" for `signal` 11; "signal N" for one without a name.
std::string describe_signal(int signal);

//! "the test process was killed by signal 11 (SIGSEGV)" or "the test
//! process exited with status 0 during the test", for `wait_status`.
std::string describe_process_end(int wait_status);

//! The same for a process that ended while no test ran: "the test process
//! exited with status 101", without "during the test".
std::string describe_process_end_between_tests(int wait_status);

}  // namespace qor
