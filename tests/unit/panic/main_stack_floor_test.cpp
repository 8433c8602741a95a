// The main thread's stack floor, checked against the C library's answer,
// which it reads from the process's memory map. The tests run on the main thread.
#include <pthread.h>
#include <sys/resource.h>

#include <cstdint>

#include <gtest/gtest.h>

#include "panic/main_stack_floor.hpp"

namespace {

std::uintptr_t lowest_main_stack_address_from_the_c_library() {
    pthread_attr_t attributes;
    if (::pthread_getattr_np(::pthread_self(), &attributes) != 0)
        throw std::runtime_error("pthread_getattr_np failed");
    void* address = nullptr;
    std::size_t size = 0;
    const int error = ::pthread_attr_getstack(&attributes, &address, &size);
    (void)::pthread_attr_destroy(&attributes);
    if (error != 0)
        throw std::runtime_error("pthread_attr_getstack failed");
    return reinterpret_cast<std::uintptr_t>(address);
}

TEST(MainStackFloor, IsWhereTheCLibrarySaysTheMainStackEnds) {
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_STACK, &limit), 0);
    if (limit.rlim_cur == RLIM_INFINITY)
        GTEST_SKIP() << "an unlimited stack has no floor";
    const qor::IoResult<std::optional<std::uintptr_t>> floor = qor::main_stack_floor();
    ASSERT_TRUE(floor.ok());
    ASSERT_TRUE(floor.value().has_value());
    EXPECT_EQ(*floor.value(), lowest_main_stack_address_from_the_c_library());
    // This frame lies above the floor. Its address, not a local's: under
    // AddressSanitizer locals may live on a stack of its own, off the thread's.
    EXPECT_LT(*floor.value(), reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
}

}  // namespace
