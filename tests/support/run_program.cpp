/*
 * Forks a child that rewires its descriptors, applies the limits and user asked for and becomes
 * the program, while the parent gathers its output and exit status. Output comes back through a
 * pipe or socket pair, or through files in a temporary folder that lives until run_program
 * returns. A pipe is drained before the wait, because a child blocked on a full pipe would not
 * exit. Setup that fails in the child ends it with 127; a failed pipe or fork leaves the status at
 * -1.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/close_range.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "tests/support/temp_dir.h"

namespace {

// Steps in the child between fork and exec; false when one failed.
bool become_user(const RunOptions& options) {
    if (!options.uid) return true;
    // The user changes last: once setuid has given up root, the calls for the groups would be
    // refused. Without a gid the uid's number serves as the group too, so uid 1000 runs with gid
    // 1000.
    return setgroups(0, nullptr) == 0 && setgid(options.gid.value_or(*options.uid)) == 0 &&
           setuid(*options.uid) == 0;
}

bool set_limit(int resource, const std::optional<std::uint64_t>& value) {
    if (!value) return true;
    // Soft and hard limit are the same, so an unprivileged program cannot raise it again.
    const rlimit limit{*value, *value};
    return setrlimit(resource, &limit) == 0;
}

// The program starts with descriptors 0 to 2 only, whatever the test
// runner left open, less those the test asks to close.
bool close_descriptors(const RunOptions& options) {
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) return false;
    for (const int fd : options.closed_fds)
        if (close(fd) != 0) return false;
    return true;
}

[[noreturn]] void exec_child(const std::string& program, const std::vector<std::string>& args,
                             const RunOptions& options, int out, const std::string& err_path) {
    const int in =
        options.stdin_fd >= 0 ? options.stdin_fd : open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int err = options.stderr_fd >= 0
                        ? options.stderr_fd
                        : open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // The chain stops at the first failure. Output files are opened before chdir, so a relative
    // stdout_file counts from the test's folder, while execv looks for a relative program path
    // from options.cwd.
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(options.cwd.c_str()) != 0 || !become_user(options) ||
        !set_limit(RLIMIT_FSIZE, options.file_size_limit) ||
        !set_limit(RLIMIT_NOFILE, options.descriptor_limit) ||
        (options.time_limit && setpgid(0, 0) != 0) || std::signal(SIGPIPE, SIG_DFL) == SIG_ERR ||
        std::signal(SIGXFSZ, SIG_DFL) == SIG_ERR || !close_descriptors(options))
        _exit(127);
    std::vector<char*> argv;
    std::string argv0 = options.argv0.empty() ? program : options.argv0;
    argv.push_back(argv0.data());
    std::vector<std::string> copies(args);
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails; _exit skips the exit handlers and stdio buffers inherited
    // from the test runner.
    _exit(127);
}

// Reads the pipe up to the limit or its end, keeping what it read.
void read_pipe(int fd, std::size_t limit, Outcome& outcome) {
    char buffer[65536];
    while (outcome.out.size() < limit) {
        // With a limit of 70000, a first read that fills the buffer leaves at most 4464 bytes for
        // the next.
        const std::size_t want = std::min(sizeof buffer, limit - outcome.out.size());
        const ssize_t n = read(fd, buffer, want);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        outcome.out.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
}

// Waits for the child; past the time limit, kills its process group.
bool wait_child(pid_t pid, const RunOptions& options, int& wstatus) {
    if (!options.time_limit) return waitpid(pid, &wstatus, 0) == pid;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(*options.time_limit);
    for (;;) {
        const pid_t done = waitpid(pid, &wstatus, WNOHANG);
        if (done != 0) return done == pid;
        if (std::chrono::steady_clock::now() >= deadline) {
            // The negative pid addresses the whole group; the wait after it reaps the child, so no
            // zombie stays behind.
            kill(-pid, SIGKILL);
            return waitpid(pid, &wstatus, 0) == pid;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

Outcome run_program(const std::string& program, const std::vector<std::string>& args,
                    const RunOptions& options) {
    TempDir capture;
    const std::string out_path =
        options.stdout_file.empty() ? capture.file("out") : options.stdout_file;
    const std::string err_path = capture.file("err");
    const bool reads_stdout = options.stdout_pipe || options.stdout_socket;
    int pipe_ends[2] = {-1, -1};
    if (options.stdout_pipe && pipe2(pipe_ends, O_CLOEXEC) != 0) return {};
    if (options.stdout_socket && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipe_ends) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        int out = options.stdout_fd;
        if (reads_stdout)
            out = pipe_ends[1];
        else if (out < 0)
            out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        exec_child(program, args, options, out, err_path);
    }
    // Parent and child both set the group, so it exists whichever of them runs first.
    if (pid > 0 && options.time_limit) setpgid(pid, pid);  // before a kill can come
    Outcome outcome;
    if (reads_stdout) {
        // As long as the parent held this end too, read would not report the end of the output.
        close(pipe_ends[1]);
        if (pid > 0)
            read_pipe(pipe_ends[0], options.pipe_read_limit, outcome);
        else
            close(pipe_ends[0]);
    }
    int wstatus = 0;
    if (pid < 0 || !wait_child(pid, options, wstatus)) return outcome;
    outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    if (!reads_stdout && options.stdout_fd < 0) outcome.out = read_file(out_path);
    if (options.stderr_fd < 0) outcome.err = read_file(err_path);
    return outcome;
}

// Tries the change in a throwaway child, since this process could not get root back after giving
// it up. Without the right to call setgroups the answer is false, even for the caller's own uid.
bool can_run_as(uid_t uid, gid_t gid) {
    const pid_t pid = fork();
    if (pid == 0) _exit(setgroups(0, nullptr) == 0 && setgid(gid) == 0 && setuid(uid) == 0 ? 0 : 1);
    int wstatus = 0;
    return pid > 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus) &&
           WEXITSTATUS(wstatus) == 0;
}
