/*
 * Runs a program in a forked child with chosen streams, folder, user and file size limit, and
 * gathers its exit status and output. The parent makes the capture folder and any pipe before the
 * fork; the child goes into exec_child and never returns. The parent empties the pipe first and
 * waits afterwards. A setup step or exec that fails in the child shows as status 127.
 */
#include "tests/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "tests/temp_dir.h"

namespace {

// Steps in the child between fork and exec; false when one failed.
bool become_user(const RunOptions& options) {
    if (!options.uid) return true;
    // The groups go first, because after setuid has given up root the process may no longer change
    // them.
    return setgroups(0, nullptr) == 0 && setgid(options.gid.value_or(*options.uid)) == 0 &&
           setuid(*options.uid) == 0;
}

bool limit_file_size(const RunOptions& options) {
    if (!options.file_size_limit) return true;
    const rlimit limit{*options.file_size_limit, *options.file_size_limit};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

[[noreturn]] void exec_child(const std::string& program, const std::vector<std::string>& args,
                             const RunOptions& options, int out, const std::string& err_path) {
    const int in = open("/dev/null", O_RDONLY);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The streams are opened before the user changes, so the new user needs no rights to the
    // capture folder. Ignored signals stay ignored across exec, hence the reset to the default
    // action.
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(options.cwd.c_str()) != 0 || !become_user(options) || !limit_file_size(options) ||
        std::signal(SIGPIPE, SIG_DFL) == SIG_ERR || std::signal(SIGXFSZ, SIG_DFL) == SIG_ERR)
        _exit(127);
    std::vector<char*> argv;
    std::string argv0 = options.argv0.empty() ? program : options.argv0;
    argv.push_back(argv0.data());
    std::vector<std::string> copies(args);
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // A relative program path is resolved here, after the chdir, so from options.cwd.
    execv(program.c_str(), argv.data());
    _exit(127);
}

// Reads the pipe up to the limit or its end, keeping what it read.
void read_pipe(int fd, std::size_t limit, Outcome& outcome) {
    char buffer[65536];
    while (outcome.out.size() < limit) {
        const std::size_t want = std::min(sizeof buffer, limit - outcome.out.size());
        const ssize_t n = read(fd, buffer, want);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        outcome.out.append(buffer, static_cast<std::size_t>(n));
    }
    // Closing at the limit, with the child still writing, is what gives it a broken pipe.
    close(fd);
}

}  // namespace

Outcome run_program(const std::string& program, const std::vector<std::string>& args,
                    const RunOptions& options) {
    TempDir capture;
    const std::string out_path =
        options.stdout_file.empty() ? capture.file("out") : options.stdout_file;
    const std::string err_path = capture.file("err");
    int pipe_ends[2] = {-1, -1};
    if (options.stdout_pipe && pipe2(pipe_ends, O_CLOEXEC) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = options.stdout_pipe
                            ? pipe_ends[1]
                            : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        exec_child(program, args, options, out, err_path);
    }
    Outcome outcome;
    if (options.stdout_pipe) {
        // While the parent held this write end, read would never see the end of the pipe.
        close(pipe_ends[1]);
        if (pid > 0)
            read_pipe(pipe_ends[0], options.pipe_read_limit, outcome);
        else
            close(pipe_ends[0]);
    }
    int wstatus = 0;
    if (pid < 0 || waitpid(pid, &wstatus, 0) != pid) return outcome;
    // A child killed by SIGPIPE, signal 13, gives 141.
    outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    if (!options.stdout_pipe) outcome.out = read_file(out_path);
    outcome.err = read_file(err_path);
    return outcome;
}

bool can_run_as(uid_t uid, gid_t gid) {
    const pid_t pid = fork();
    // Tried in a child, so that the caller keeps its own user and groups.
    if (pid == 0) _exit(setgroups(0, nullptr) == 0 && setgid(gid) == 0 && setuid(uid) == 0 ? 0 : 1);
    int wstatus = 0;
    return pid > 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus) &&
           WEXITSTATUS(wstatus) == 0;
}
