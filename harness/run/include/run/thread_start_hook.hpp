// The hook through which threads that test code starts with the system's
// thread facility (std::thread, std::jthread, std::async, or pthread_create
// itself) join their test.
//
// The harness defines pthread_create, ahead of the C library's. When the
// calling thread works for a test, the new thread starts with the same test
// context (shared: the same capture and record of failed checks) and the
// stack-overflow guard, and a panic that reaches the top of the thread ends
// that thread only: its report is in the test's captured output (or on
// standard error without capture), the thread's result is null, and the test
// fails when it ends. Any other thread is created unchanged.
#pragma once

#include <pthread.h>

namespace qor {

//! Creates a thread with the system's pthread_create, bypassing the hook: for
//! the harness's own threads, which set themselves up. Returns 0 or an errno value.
int create_unhooked_thread(pthread_t* thread, const pthread_attr_t* attributes,
                           void* (*start)(void*), void* argument);

}  // namespace qor
