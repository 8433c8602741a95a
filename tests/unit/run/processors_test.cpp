// The default thread count: the QOR_TEST_THREADS setting and the affinity mask.
#include <gtest/gtest.h>
#include <sched.h>

#include <cstdlib>
#include <functional>
#include <thread>

#include "core/settings.hpp"
#include "panic/panic.hpp"
#include "run/processors.hpp"
#include "run_process.hpp"

namespace {

// The death tests set the environment in a fresh child process, so the
// parent's environment and its other threads are never touched.
class ThreadCountSetting : public testing::Test {
  protected:
    // The "threadsafe" style starts the test program again for each death test instead of only
    // forking it. GoogleTest restores its flags after every test, so this is set before each one.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ThreadCountSetting, AcceptsPositiveDecimalsOnly) {
    EXPECT_EQ(qor::parse_thread_count("+4"), 4u);
    EXPECT_EQ(qor::parse_thread_count("1"), 1u);
    EXPECT_EQ(qor::parse_thread_count("0016"), 16u);
    // One plus sign and leading zeros are accepted, blanks are not. The last value is 2^64, one
    // more than a 64-bit size can hold, and must be refused rather than wrapped to 0.
    for (const char* bad : {"0", "-4", "", " 4", "4 ", "four", "++4", "18446744073709551616"}) {
        EXPECT_EQ(qor::parse_thread_count(bad), std::nullopt) << '"' << bad << '"';
    }
}

TEST_F(ThreadCountSetting, WinsOverTheProcessorCount) {
    // The parent sees only the exit status, so the child compares the count itself and reports 0
    // for a match.
    EXPECT_EXIT(
        {
            ::setenv("QOR_TEST_THREADS", "+37", 1);
            std::_Exit(qor::default_thread_count() == 37 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(ThreadCountSetting, BadValuesEndTheProcessQuotingTheValue) {
    for (const char* bad : {"0", "-4", "", " 4", "word"}) {
        // The expected text is a regular expression matched against the child's standard error,
        // which is why the final dot is escaped. A new value with special characters would need
        // escaping too.
        const std::string expected =
            std::string("QOR_TEST_THREADS is `") + bad + "`, should be a positive integer\\.";
        // The guard returns false when its body panics, which becomes status 101. If the bad value
        // were accepted, the child would exit with 0.
        EXPECT_EXIT(
            {
                const bool returned = qor::run_main_thread_guarded([bad] {
                    ::setenv("QOR_TEST_THREADS", bad, 1);
                    (void)qor::default_thread_count();
                });
                std::_Exit(returned ? 0 : 101);
            },
            testing::ExitedWithCode(101), expected);
    }
}

// The byte 0xff cannot occur in UTF-8. Such a value is ignored and the processor count is used,
// whereas a readable bad value ends the process.
TEST_F(ThreadCountSetting, InvalidUtf8CountsAsAbsent) {
    EXPECT_EXIT(
        {
            ::setenv("QOR_TEST_THREADS", "\xff", 1);
            const auto processors = qor::available_processors();
            std::_Exit(processors.ok() && qor::default_thread_count() == *processors ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Calls `count` on a thread pinned to one processor of the current mask.
std::size_t count_on_thread_pinned_to_one_processor(const std::function<std::size_t()>& count) {
    // Stays 0 if reading or setting the mask fails, so the caller's comparison with 1 fails too.
    std::size_t seen = 0;
    // Process id 0 means the calling thread, so pinning a separate thread leaves the test's own
    // mask alone.
    std::thread pinned([&] {
        cpu_set_t current;
        CPU_ZERO(&current);
        if (::sched_getaffinity(0, sizeof current, &current) != 0)
            return;
        cpu_set_t single;
        CPU_ZERO(&single);
        // Takes the first processor in the current mask, because processor 0 may not be allowed
        // for this process.
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &current)) {
                CPU_SET(cpu, &single);
                break;
            }
        }
        if (::sched_setaffinity(0, sizeof single, &single) != 0)
            return;
        seen = count();
    });
    // The join also makes it valid to read `seen` here.
    pinned.join();
    return seen;
}

TEST(AvailableProcessors, FollowsTheAffinityMask) {
    // An empty directory serves as the file-system root, so the machine's own quota plays no part
    // and the mask alone gives 1.
    const qor_test::TempDir no_cgroup_files;
    EXPECT_EQ(count_on_thread_pinned_to_one_processor([&]() -> std::size_t {
                  const auto processors = qor::available_processors(no_cgroup_files.path());
                  return processors.ok() ? *processors : 0;
              }),
              1u);
}

}  // namespace
