// Thread stacks with their guard pages and alternate stacks, handed from one
// thread to the next.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "run/thread_stack_pool.hpp"

namespace {

// Asked of the system because page sizes differ between machines; the layout checks below are all
// in terms of it.
std::size_t page() {
    return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// The permissions /proc/self/maps gives the mapping that holds `address`.
std::string permissions_at(std::uintptr_t address) {
    // Opened anew on each call, so that the answer reflects the mappings as they are now.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        std::string permissions;
        // A line starts like "7f00-7f10 rw-p", with hexadecimal bounds; `dash` takes the character
        // between them.
        fields >> std::hex >> start >> dash >> end >> permissions;
        // The end is the first address past the mapping, so it does not belong to it.
        if (address >= start && address < end)
            return permissions;
    }
    // Its first three letters match neither "---" nor "rw-", so a missing mapping fails each check
    // below.
    return "unmapped";
}

TEST(ThreadStackPool, GuardPageUnderTheStackAndAGuardedAlternateStackAbove) {
    // Not a multiple of the usual page size, so rounding shows: with 4096-byte pages the stack
    // gets 25 pages, 102,400 bytes.
    qor::IoResult<qor::ThreadStack> taken = qor::take_thread_stack(100'000);
    ASSERT_TRUE(taken.ok()) << taken.error().describe();
    const qor::ThreadStack stack = taken.value();
    EXPECT_EQ(stack.size % page(), 0u);
    EXPECT_GE(stack.size, 100'000u);
    EXPECT_LT(stack.size, 100'000u + page());

    // From low to high addresses: guard page, stack, second guard page, alternate stack. Stacks
    // grow downwards, so each guard lies where an overflow of the stack above it would land.
    const auto base = reinterpret_cast<std::uintptr_t>(stack.base());
    const qor::KnownThreadStack guard = stack.guard();
    EXPECT_EQ(guard.guard_end, base);
    EXPECT_EQ(guard.guard_start, base - page());
    const auto alternate = reinterpret_cast<std::uintptr_t>(guard.alternate_stack);
    EXPECT_EQ(alternate, base + stack.size + page());
    EXPECT_EQ(guard.alternate_size, qor::alternate_stack_size);

    // The fourth character only tells private from shared mappings, so three are compared. The
    // first and last byte of each stack are probed, as is the byte just below the alternate one.
    EXPECT_EQ(permissions_at(guard.guard_start).substr(0, 3), "---");
    EXPECT_EQ(permissions_at(base).substr(0, 3), "rw-");
    EXPECT_EQ(permissions_at(base + stack.size - 1).substr(0, 3), "rw-");
    EXPECT_EQ(permissions_at(alternate - 1).substr(0, 3), "---");
    EXPECT_EQ(permissions_at(alternate).substr(0, 3), "rw-");
    EXPECT_EQ(permissions_at(alternate + guard.alternate_size - 1).substr(0, 3), "rw-");
    qor::give_back_thread_stack(stack);
}

TEST(ThreadStackPool, AStackGivenBackServesTheNextThreadOfItsSize) {
    qor::IoResult<qor::ThreadStack> first = qor::take_thread_stack(256 * 1024);
    ASSERT_TRUE(first.ok());
    qor::give_back_thread_stack(first.value());
    // Taken while the first stack is waiting for reuse, so a pool that ignored sizes would hand it
    // out here.
    qor::IoResult<qor::ThreadStack> other_size = qor::take_thread_stack(512 * 1024);
    qor::IoResult<qor::ThreadStack> same_size = qor::take_thread_stack(256 * 1024);
    ASSERT_TRUE(other_size.ok());
    ASSERT_TRUE(same_size.ok());
    EXPECT_NE(other_size.value().mapping, first.value().mapping);
    EXPECT_EQ(same_size.value().mapping, first.value().mapping);
    qor::give_back_thread_stack(other_size.value());
    qor::give_back_thread_stack(same_size.value());
}

// The errors pthread_create gives for such sizes, so that a setting that asks
// for one is reported as before.
TEST(ThreadStackPool, SizesNoMappingCanHoldAreRefused) {
    // Rounding the first size up to whole pages already overflows. The second can be rounded, but
    // adding the guard pages overflows. The third, 2 to the power of 60, can be computed but
    // exceeds the address space, so the mapping itself fails.
    const struct {
        std::size_t size;
        int error;
    } cases[] = {
        {std::numeric_limits<std::size_t>::max(), EINVAL},
        {std::numeric_limits<std::size_t>::max() - 2 * page(), EINVAL},
        {std::size_t{1} << 60, EAGAIN},
    };
    for (const auto& c : cases) {
        const qor::IoResult<qor::ThreadStack> taken = qor::take_thread_stack(c.size);
        ASSERT_FALSE(taken.ok()) << c.size;
        EXPECT_EQ(taken.error().os_code(), c.error) << c.size;
    }
}

}  // namespace
