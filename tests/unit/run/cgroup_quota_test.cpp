// The control-group processor quota, read from fixture trees built per test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "run/cgroup_quota.hpp"
#include "run/processors.hpp"
#include "run_process.hpp"

namespace {

namespace fs = std::filesystem;

// A file-system root of its own, holding only the files a case writes.
class CgroupTree : public testing::Test {
  protected:
    // Creates the parent directories and replaces any earlier contents, which lets a test rewrite
    // a file that a helper wrote. The temporary stream closes at the end of its statement, so the
    // file is complete on return. `relative` must not start with a slash, because joining an
    // absolute path would discard the fixture root.
    void write(const std::string& relative, const std::string& contents) {
        const fs::path path = fs::path(root_.path()) / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << contents;
    }
    void make_directory(const std::string& relative) {
        fs::create_directories(fs::path(root_.path()) / relative);
    }
    // A version-2 group "app" (plus "app/job" when `child_cpu_max` is given).
    void v2_group(const std::string& app_cpu_max, const std::optional<std::string>& child_cpu_max) {
        // The process is listed in its deepest group, so the walk begins at app/job when there is
        // a child and goes up to app.
        write("proc/self/cgroup", child_cpu_max ? "0::/app/job\n" : "0::/app\n");
        write("sys/fs/cgroup/app/cpu.max", app_cpu_max);
        if (child_cpu_max)
            write("sys/fs/cgroup/app/job/cpu.max", *child_cpu_max);
        // The controllers file belongs in the process's own group; without it no version-2 quota
        // is reported.
        write(child_cpu_max ? "sys/fs/cgroup/app/job/cgroup.controllers"
                            : "sys/fs/cgroup/app/cgroup.controllers",
              "cpu memory\n");
    }
    // Version 1 keeps quota and period in two files. This writes only those, so the caller must
    // also write proc/self/cgroup and, for an unusual mount, proc/self/mountinfo.
    void v1_group(const std::string& mount, const std::string& group, const std::string& quota,
                  const std::string& period) {
        write(mount + "/" + group + "/cpu.cfs_quota_us", quota);
        write(mount + "/" + group + "/cpu.cfs_period_us", period);
    }
    // No value means no limit, while 0 is a real limit of less than one processor.
    std::optional<std::size_t> quota() const { return qor::cpu_quota(root_.path()); }
    fs::path root() const { return root_.path(); }

  private:
    // GoogleTest builds a new fixture object for each test, so no files carry over between cases.
    qor_test::TempDir root_;
};

// The label becomes part of the test's name, so it must be unique and use only letters, digits and
// underscores. For the child, no value means there is no child group, while an empty string means
// its file exists but is empty.
struct V2Case {
    const char* label;
    std::string app_cpu_max;
    std::optional<std::string> child_cpu_max;
    std::optional<std::size_t> expected;
};

// CgroupTree already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class CgroupV2 : public CgroupTree, public testing::WithParamInterface<V2Case> {};

TEST_P(CgroupV2, QuotaIsTheSmallestLimitOnThePath) {
    v2_group(GetParam().app_cpu_max, GetParam().child_cpu_max);
    EXPECT_EQ(quota(), GetParam().expected);
}

// Each level gives quota divided by period, rounded down: 150000 / 100000 is 1 and 50000 / 100000
// is 0. The smallest level wins, so 8 above 3 gives 3 in either order. "max" sets no limit and the
// walk goes on to the parent, but an empty or one-field file stops it before the parent's 2 is
// seen.
INSTANTIATE_TEST_SUITE_P(
    Table, CgroupV2,
    testing::Values(V2Case{"four", "400000 100000\n", std::nullopt, 4},
                    V2Case{"no_limit", "max 100000\n", std::nullopt, std::nullopt},
                    V2Case{"fraction_dropped", "150000 100000\n", std::nullopt, 1},
                    V2Case{"below_one", "50000 100000\n", std::nullopt, 0},
                    V2Case{"zero_period", "400000 0\n", std::nullopt, std::nullopt},
                    V2Case{"parent_8_child_3", "800000 100000\n", "300000 100000\n", 3},
                    V2Case{"parent_3_child_8", "300000 100000\n", "800000 100000\n", 3},
                    V2Case{"child_unlimited", "200000 100000\n", "max 100000\n", 2},
                    V2Case{"empty_child_ends_walk", "200000 100000\n", "", std::nullopt},
                    V2Case{"no_space_ends_walk", "200000 100000\n", "300000\n", std::nullopt}),
    [](const testing::TestParamInfo<V2Case>& info) { return std::string(info.param.label); });

TEST_F(CgroupTree, NoFilesMeansNoQuota) {
    EXPECT_EQ(quota(), std::nullopt);
}

TEST_F(CgroupTree, V2WithoutControllersFileHasNoQuota) {
    write("proc/self/cgroup", "0::/app\n");
    // A limit of one processor is there to be found, yet it is ignored because app has no
    // cgroup.controllers.
    write("sys/fs/cgroup/app/cpu.max", "100000 100000\n");
    EXPECT_EQ(quota(), std::nullopt);
}

// For the group "/" the mount directory itself is the last level of the walk, and its 200000 /
// 100000 gives 2.
TEST_F(CgroupTree, V2LimitAtTheHierarchyRootCounts) {
    write("proc/self/cgroup", "0::/\n");
    write("sys/fs/cgroup/cgroup.controllers", "cpu\n");
    write("sys/fs/cgroup/cpu.max", "200000 100000\n");
    EXPECT_EQ(quota(), 2u);
}

TEST_F(CgroupTree, V2WalkStaysInsideTheHierarchy) {
    // Followed literally, this path leads from sys/fs/cgroup to sys/app, where nothing is written.
    // The expected 2 can only come from sys/fs/cgroup/app.
    write("proc/self/cgroup", "0::/../../app\n");
    write("sys/fs/cgroup/app/cgroup.controllers", "cpu\n");
    write("sys/fs/cgroup/app/cpu.max", "200000 100000\n");
    // A lower limit placed above the hierarchy: a walk that climbed too far would answer 1.
    write("sys/cpu.max", "100000 100000\n");
    EXPECT_EQ(quota(), 2u);
}

TEST_F(CgroupTree, V1LineWinsOverV2LineInEitherOrder) {
    v2_group("500000 100000\n", std::nullopt);
    v1_group("sys/fs/cgroup/cpu,cpuacct", "grp", "200000\n", "100000\n");
    // Replaces the listing v2_group() wrote. The version-2 limit is 5 and the version-1 limit 2,
    // so the answer shows which line was used.
    for (const char* listing : {"0::/app\n4:cpu,cpuacct:/grp\n", "4:cpu,cpuacct:/grp\n0::/app\n"}) {
        write("proc/self/cgroup", listing);
        EXPECT_EQ(quota(), 2u) << listing;
    }
}

TEST_F(CgroupTree, V1NestedLimitsAndUnlimitedLevels) {
    // The memory line comes first and must be passed over, since it does not name the cpu
    // controller.
    write("proc/self/cgroup", "2:memory:/x\n3:cpu:/outer/inner\n");
    // Blanks around the number are ignored. The inner group's -1 means unlimited, so the outer
    // 300000 / 100000 decides.
    v1_group("sys/fs/cgroup/cpu", "outer", " 300000 \n", "100000\n");
    v1_group("sys/fs/cgroup/cpu", "outer/inner", "-1\n", "100000\n");
    EXPECT_EQ(quota(), 3u);
}

TEST_F(CgroupTree, V1StandardMountPointIsTriedFirst) {
    write("proc/self/cgroup", "3:cpu:/grp\n");
    // The two mounts carry different limits, 1 and 7, so the result tells them apart.
    v1_group("sys/fs/cgroup/cpu", "grp", "100000", "100000");
    v1_group("sys/fs/cgroup/cpu,cpuacct", "grp", "700000", "100000");
    EXPECT_EQ(quota(), 1u);
}

TEST_F(CgroupTree, V1MountPointFromMountinfo) {
    write("proc/self/cgroup", "3:cpu,cpuacct:/docker/abc\n");
    // No standard directory exists, so the mount table decides. The first line is cgroup2, the
    // second lacks cpu, and the third has the root /other, which does not lead to /docker/abc. The
    // last matches: taking its root /docker off the group leaves abc, read from /mnt/cgcpu/abc
    // below the fixture root.
    write("proc/self/mountinfo",
          "30 24 0:26 / /sys/fs/cgroup/unified rw shared:5 - cgroup2 cgroup2 rw\n"
          "34 24 0:30 /docker /mnt/memory rw shared:9 - cgroup cgroup rw,memory\n"
          "35 24 0:31 /other /mnt/wrong rw shared:10 - cgroup cgroup rw,cpu,cpuacct\n"
          "36 24 0:32 /docker /mnt/cgcpu rw,nosuid shared:11 - cgroup cgroup rw,cpu,cpuacct\n");
    v1_group("mnt/cgcpu", "abc", "300000\n", "100000\n");
    EXPECT_EQ(quota(), 3u);
}

TEST_F(CgroupTree, V1SubPathMustMatchWholeComponents) {
    // "/docker" is a prefix of "/dockerx/abc" as text only. Cutting it off would leave "x/abc",
    // and a limit of 3 waits there to expose that mistake.
    write("proc/self/cgroup", "3:cpu:/dockerx/abc\n");
    write("proc/self/mountinfo", "36 24 0:32 /docker /mnt/cgcpu rw - cgroup cgroup rw,cpu\n");
    v1_group("mnt/cgcpu", "x/abc", "300000\n", "100000\n");
    EXPECT_EQ(quota(), std::nullopt);
}

TEST_F(CgroupTree, V1LineWithoutPathClearsTheChoice) {
    v2_group("200000 100000\n", std::nullopt);
    // The version-1 line has no second colon and so no path. It still displaces the version-2
    // choice made before it, and the limit of 2 is not used.
    write("proc/self/cgroup", "0::/app\n3:cpu\n");
    EXPECT_EQ(quota(), std::nullopt);
}

// Both quotas come out at one processor or less, so the expected 1 holds however many processors
// the machine has.
TEST_F(CgroupTree, AvailableProcessorsHonoursTheQuotaAndRaisesZeroToOne) {
    v2_group("150000 100000\n", std::nullopt);
    const auto one = qor::available_processors(root());
    ASSERT_TRUE(one.ok());
    EXPECT_EQ(*one, 1u);

    // Overwrites the same files; 50000 / 100000 rounds down to 0, which is raised so that a run
    // has at least one thread.
    v2_group("50000 100000\n", std::nullopt);
    const auto raised = qor::available_processors(root());
    ASSERT_TRUE(raised.ok());
    EXPECT_EQ(*raised, 1u);
}

}  // namespace
