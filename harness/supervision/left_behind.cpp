#include "supervision/left_behind.hpp"

#include <dirent.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <string>
#include <vector>

namespace qor {
namespace {

// A process killed may itself leave children, which are handed on to this
// process in turn: ending repeats until none is left, or this many times.
constexpr int ending_rounds = 100;

// This process's children, as each of its threads lists them.
IoResult<std::vector<pid_t>> own_children() {
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr)
        return IoError::last_os_error();
    std::vector<pid_t> children;
    while (const dirent* task = ::readdir(tasks)) {
        if (task->d_name[0] == '.')
            continue;
        std::ifstream listed(std::string("/proc/self/task/") + task->d_name + "/children");
        for (pid_t child = 0; listed >> child;)
            children.push_back(child);
    }
    (void)::closedir(tasks);
    return children;
}

}  // namespace

IoStatus adopt_orphaned_descendants() {
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) == -1)
        return IoError::last_os_error();
    return {};
}

IoStatus end_left_behind_processes() {
    for (int round = 0; round < ending_rounds; ++round) {
        IoResult<std::vector<pid_t>> children = own_children();
        if (!children)
            return children.error();
        if ((*children).empty())
            return {};
        for (const pid_t child : *children) {
            if (::kill(child, SIGKILL) == -1 && errno != ESRCH)
                return IoError::last_os_error();
        }
        // A child some other wait has taken (ECHILD) is gone all the same.
        for (const pid_t child : *children) {
            while (::waitpid(child, nullptr, 0) == -1 && errno == EINTR) {
            }
        }
    }
    return IoError::custom("Other", "processes left behind by the tests kept starting others");
}

}  // namespace qor
