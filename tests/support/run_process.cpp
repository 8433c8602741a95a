/*
 * Starts programs with posix_spawn, gathers their output and turns the wait status into an exit
 * code or a signal. run_process reads two pipes while the child runs and reaps it afterwards; the
 * other two ways of starting send what they collect to files in a TempDir, so nothing has to be
 * drained while the child runs. ChildVectors supplies the argument and environment arrays for each
 * of these, and the remaining run functions adjust their input and end in run_process.
 */
#include "run_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

extern char** environ;

namespace qor_test {
namespace {

// Inherited entries come first, then the values set by the options. With A=0, B=2 and C=3
// inherited, and options that set A to 1 and remove B, the result is C=3, A=1.
std::vector<std::string> child_environment(const ProcessOptions& options) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const std::string name = text.substr(0, text.find('='));
        // A name mapped to nullopt counts as present too, so it is dropped here and skipped by the
        // second loop. A variable that is set would otherwise appear twice.
        if (options.environment.count(name) == 0)
            entries.push_back(text);
    }
    for (const auto& [name, value] : options.environment) {
        if (value)
            entries.push_back(name + "=" + *value);
    }
    return entries;
}

// The argument and environment vectors of a child, with the texts they point into.
struct ChildVectors {
    // Pointers are taken only once each text vector is complete, because a later insertion could
    // move the strings and leave the pointers dangling. Both arrays end in a null pointer, as
    // posix_spawn requires.
    ChildVectors(const std::string& path, const std::vector<std::string>& arguments,
                 const ProcessOptions& options)
        : argument_texts{path}, environment_texts(child_environment(options)) {
        argument_texts.insert(argument_texts.end(), arguments.begin(), arguments.end());
        for (std::string& argument : argument_texts)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        for (std::string& entry : environment_texts)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
    }
    // A copy's pointers would still refer to the strings of the object it was copied from.
    ChildVectors(const ChildVectors&) = delete;
    ChildVectors& operator=(const ChildVectors&) = delete;

    std::vector<std::string> argument_texts;
    std::vector<std::string> environment_texts;
    std::vector<char*> argv;
    std::vector<char*> envp;
};

// Reads both pipes to their end; `stop` is called after each read of standard output.
void drain(std::array<int, 2> fds, std::string& out, std::string& err,
           const std::function<void(const std::string&)>& stop, bool slowly) {
    // Both pipes are watched in one loop: reading one to its end first could block for ever while
    // the child waits for room in the other.
    std::array<pollfd, 2> polled = {pollfd{fds[0], POLLIN, 0}, pollfd{fds[1], POLLIN, 0}};
    int open_count = 2;
    std::array<char, 65536> buffer{};
    const std::size_t read_size = slowly ? 4096 : buffer.size();
    while (open_count > 0) {
        if (slowly)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (::poll(polled.data(), polled.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("poll failed");
        }
        for (std::size_t i = 0; i < polled.size(); ++i) {
            // poll skips negative descriptors, which mark the closed pipes. Any event leads to a
            // read, since the end of a pipe can be reported as POLLHUP without POLLIN.
            if (polled[i].fd < 0 || polled[i].revents == 0)
                continue;
            const ssize_t got = ::read(polled[i].fd, buffer.data(), read_size);
            if (got > 0) {
                (i == 0 ? out : err).append(buffer.data(), static_cast<std::size_t>(got));
                // `stop` gets the whole text so far, not the latest piece, so a phrase split
                // between two reads is still found.
                if (i == 0)
                    stop(out);
            } else if (got == 0 || errno != EINTR) {
                ::close(polled[i].fd);
                polled[i].fd = -1;
                --open_count;
            }
        }
    }
}

}  // namespace

ProcessResult run_process(const std::string& path, const std::vector<std::string>& arguments,
                          const ProcessOptions& options) {
    std::array<int, 2> out_pipe{};
    std::array<int, 2> err_pipe{};
    // Close-on-exec keeps the original pipe ends out of the child; the copies that dup2 makes on 1
    // and 2 do not carry the flag.
    if (::pipe2(out_pipe.data(), O_CLOEXEC) != 0 || ::pipe2(err_pipe.data(), O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    if (options.slow_nonblocking_reader) {
        // O_NONBLOCK belongs to the open file description, which dup2 shares, so setting it on the
        // write ends here reaches the child's descriptors. The read ends stay blocking.
        for (const int fd : {out_pipe[1], err_pipe[1]}) {
            if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0)
                throw std::runtime_error("fcntl failed");
        }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    // File actions run in the order they were added, so these closes must follow the ones that set
    // up 0, 1 and 2.
    for (const int fd : options.closed_descriptors)
        posix_spawn_file_actions_addclose(&actions, fd);
    if (!options.working_directory.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, options.working_directory.c_str());
    }

    ChildVectors vectors(path, arguments, options);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (options.stop_when) {
        // Group 0 means a new group whose id is the child's pid, so the kill on -child below
        // reaches the child's group without hitting the test's own.
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    }
    pid_t child = 0;
    const int error = ::posix_spawn(&child, path.c_str(), &actions, &attributes,
                                    vectors.argv.data(), vectors.envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    if (error != 0) {
        ::close(out_pipe[0]);
        ::close(err_pipe[0]);
        throw std::runtime_error("cannot start " + path + ": " + std::strerror(error));
    }
    ProcessResult result;
    bool stopped = false;
    // The parent's write ends have to be closed by now, or the pipes would never report their end.
    // The end also waits for descendants of the child that still hold a write end.
    drain(
        {out_pipe[0], err_pipe[0]}, result.out, result.err,
        [&](const std::string& out) {
            // After the kill, output still in the pipe goes on being collected, but the condition
            // is not asked again.
            if (stopped || !options.stop_when || !options.stop_when(out))
                return;
            // ESRCH: the group has ended by itself meanwhile.
            if (::kill(-child, SIGKILL) != 0 && errno != ESRCH) {
                throw std::runtime_error("cannot end the process group");
            }
            stopped = true;
        },
        options.slow_nonblocking_reader);
    int status = 0;
    // Reaping follows draining, because a child blocked on a full pipe would not end. A child
    // killed through stop_when gives signal 9 and leaves exit_code at -1.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            throw std::runtime_error("waitpid failed");
    }
    if (WIFEXITED(status))
        result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

ProcessResult run_with_standard_output_on(int stdout_fd, const std::string& path,
                                          const std::vector<std::string>& arguments,
                                          const ProcessOptions& options) {
    // Of the options, only the environment is used here. The directory lasts until the return,
    // after the error text has been read from it.
    const TempDir temp;
    const std::string err_path = temp.file("err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, stdout_fd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    ChildVectors vectors(path, arguments, options);
    pid_t child = -1;
    const int error = ::posix_spawn(&child, path.c_str(), &actions, nullptr, vectors.argv.data(),
                                    vectors.envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw std::runtime_error("cannot start " + path + ": " + std::strerror(error));
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            throw std::runtime_error("waitpid failed");
    }
    ProcessResult result;
    result.err = read_file(err_path);
    if (WIFEXITED(status))
        result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

ProcessOptions clean_environment(ProcessOptions options) {
    // insert leaves existing keys alone, so a caller's QOR_BACKTRACE of "1" wins over the removal.
    options.environment.insert(
        {{"QOR_BACKTRACE", std::nullopt}, {"QOR_TEST_NOCAPTURE", std::nullopt}});
    return options;
}

ProcessResult run_in_clean_environment(const std::string& path,
                                       const std::vector<std::string>& arguments,
                                       ProcessOptions options) {
    return run_process(path, arguments, clean_environment(std::move(options)));
}

TempDir::TempDir() {
    // mkdtemp replaces the X characters in place, so the pattern must be a writable string and
    // holds the real path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "qor-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The overload with an error code reports failure without throwing, which a destructor must
    // not do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// output_ is built before this body runs, so the files have a directory. If the constructor
// throws, the destructor below does not run, but output_ still removes its directory.
BackgroundProcess::BackgroundProcess(const std::string& path,
                                     const std::vector<std::string>& arguments,
                                     const ProcessOptions& options) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output_.file("out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, output_.file("err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ChildVectors vectors(path, arguments, options);
    // The signals a test sends must reach the program whatever this process inherited.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    // An exec keeps ignored signals ignored and blocked signals blocked, so both the dispositions
    // and the mask are reset. Neither setting takes effect without its flag.
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t child = 0;
    const int error = ::posix_spawn(&child, path.c_str(), &actions, &attributes,
                                    vectors.argv.data(), vectors.envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        throw std::runtime_error("cannot start " + path + ": " + std::strerror(error));
    pid_ = child;
}

BackgroundProcess::~BackgroundProcess() {
    // wait() leaves -1 here once the process is reaped; passing that to kill would signal every
    // process the user may signal.
    if (pid_ == -1)
        return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) == -1 && errno == EINTR) {
    }
}

// The process may still be writing, so the text can stop in the middle of a line.
std::string BackgroundProcess::output_so_far() const {
    return read_file(output_.file("out"));
}

ProcessResult BackgroundProcess::wait() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0) {
        if (errno != EINTR)
            throw std::runtime_error("waitpid failed");
    }
    // The pid may be reused once it is reaped, so the destructor must no longer signal it. This
    // also means wait() is to be called once.
    pid_ = -1;
    ProcessResult result;
    result.out = read_file(output_.file("out"));
    result.err = read_file(output_.file("err"));
    if (WIFEXITED(status))
        result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

ProcessResult run_with_address_space_limit(const std::string& path,
                                           const std::vector<std::string>& arguments, long kib,
                                           ProcessOptions options) {
    // After the script, sh takes `path` as $0 and the rest as "$@", which keeps an argument such
    // as "a b" in one piece. exec keeps the limit and replaces the shell, so the exit code or
    // signal is the program's own. If ulimit fails, the program is not started.
    std::vector<std::string> shell = {
        "-c", "ulimit -v " + std::to_string(kib) + " && exec \"$0\" \"$@\"", path};
    shell.insert(shell.end(), arguments.begin(), arguments.end());
    return run_in_clean_environment("/bin/sh", shell, std::move(options));
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace qor_test
