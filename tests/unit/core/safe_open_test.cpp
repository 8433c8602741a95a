// The planted-symlink rule: which symlinks the harness's files may be opened through.
#include <gtest/gtest.h>

#include "core/safe_open.hpp"

namespace {

// The three ids differ, so a link's owner matches the user, the directory's owner or neither of
// them.
constexpr uid_t user = 1000;
constexpr uid_t directory_owner = 0;
constexpr uid_t someone_else = 65534;

struct RuleCase {
    const char* label;
    mode_t directory_mode;
    uid_t link_owner;
    bool followed;
};

// A link is refused only if three things hold together: the directory is sticky, others may write
// to it, and the link belongs to neither the user nor the directory's owner. Mode 01703 meets the
// first two, while 01775 lacks write permission for others.
TEST(PlantedSymlink, FollowedUnlessSomeoneElsePlantedItInASharedStickyDirectory) {
    const RuleCase cases[] = {
        {"someone else's link in /tmp", S_IFDIR | 01777, someone_else, false},
        {"someone else's link, sticky and writable by others only", S_IFDIR | 01703, someone_else,
         false},
        {"the user's own link in /tmp", S_IFDIR | 01777, user, true},
        {"the directory owner's link in /tmp", S_IFDIR | 01777, directory_owner, true},
        {"someone else's link, not sticky", S_IFDIR | 0777, someone_else, true},
        {"someone else's link, sticky but not writable by others", S_IFDIR | 01775, someone_else,
         true},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Both records are filled in by hand, so no link or directory is created.
        struct stat link {};
        link.st_mode = S_IFLNK | 0777;
        link.st_uid = c.link_owner;
        struct stat directory {};
        directory.st_mode = c.directory_mode;
        directory.st_uid = directory_owner;
        EXPECT_EQ(qor::may_follow_symlink(link, directory, user), c.followed);
    }
}

}  // namespace
