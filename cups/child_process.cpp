#include "cups/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

extern char** environ;

sigset_t cancel_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    return set;
}

namespace {

// The messages of a run are a few lines; anything past this is read and
// dropped, so that the child never blocks on a full pipe.
constexpr std::size_t kMessageLimit = std::size_t{64} * 1024;

// Reads errno, so it must come straight after the call that failed.
std::string failure(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// A SIGTERM that came (or was pending already) goes on to the child; the
// child's end closes the pipe.
void pass_on_cancel(int signal_fd, pid_t pid, ChildResult& result) {
    signalfd_siginfo info;
    while (read(signal_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        (void)kill(pid, SIGTERM);
        result.cancelled = true;
    }
}

// Reads the child's messages until it closes the pipe, watching for SIGTERM
// meanwhile.
void read_messages(int fd, int signal_fd, pid_t pid, ChildResult& result) {
    char buffer[4096];
    while (true) {
        pollfd watched[2] = {{fd, POLLIN, 0}, {signal_fd, POLLIN, 0}};
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR) continue;
            result.error = failure("poll");
            return;
        }
        if ((watched[1].revents & POLLIN) != 0) pass_on_cancel(signal_fd, pid, result);
        if (watched[0].revents == 0) continue;
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        const std::size_t room = kMessageLimit - std::min(kMessageLimit, result.messages.size());
        result.messages.append(buffer, std::min(room, static_cast<std::size_t>(got)));
    }
}

int wait_for(pid_t pid, std::string& error) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            error = failure("waitpid");
            return -1;
        }
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // Without WUNTRACED, waitpid reports only ended children, so this one was killed: signal 9
    // gives 137.
    return 128 + WTERMSIG(status);
}

// The child runs with nothing blocked and SIGTERM at its default action,
// whatever this process holds.
bool set_signals(posix_spawnattr_t& attributes, std::string& error) {
    sigset_t none;
    sigemptyset(&none);
    const sigset_t cancel = cancel_signals();
    int code = posix_spawnattr_init(&attributes);
    if (code == 0) code = posix_spawnattr_setsigmask(&attributes, &none);
    if (code == 0) code = posix_spawnattr_setsigdefault(&attributes, &cancel);
    if (code == 0)
        code =
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (code == 0) return true;
    error = std::string("posix_spawnattr: ") + std::strerror(code);
    return false;
}

// Spawns the child with its standard input and the collected stream
// (standard output or error) in place.
pid_t spawn(const std::string& program, const std::vector<std::string>& args, int input_fd,
            int collected_fd, int collected_as, std::string& error) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (const int code = posix_spawn_file_actions_init(&actions); code != 0) {
        error = std::string("posix_spawn_file_actions_init: ") + std::strerror(code);
        return -1;
    }
    if (input_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, input_fd, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, collected_fd, collected_as);
    posix_spawnattr_t attributes;
    if (!set_signals(attributes, error)) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    pid_t pid = -1;
    const int code =
        posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (code != 0) {
        error = "cannot run " + program + ": " + std::strerror(code);
        return -1;
    }
    return pid;
}

ChildResult run_collecting(const std::string& program, const std::vector<std::string>& args,
                           int input_fd, int collected_as) {
    ChildResult result;
    int pipe_fds[2];
    // Both ends close on exec; the child gets its own copy of the write end.
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        result.error = failure("pipe2");
        return result;
    }
    const sigset_t cancel = cancel_signals();
    const int signal_fd = signalfd(-1, &cancel, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signal_fd < 0) {
        result.error = failure("signalfd");
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        return result;
    }
    const pid_t pid = spawn(program, args, input_fd, pipe_fds[1], collected_as, result.error);
    close(pipe_fds[1]);
    if (pid >= 0) {
        read_messages(pipe_fds[0], signal_fd, pid, result);
        const int status = wait_for(pid, result.error);
        if (result.error.empty()) result.status = status;
    }
    close(pipe_fds[0]);
    close(signal_fd);
    return result;
}

}  // namespace

ChildResult run_child(const std::string& program, const std::vector<std::string>& args,
                      int input_fd) {
    return run_collecting(program, args, input_fd, STDERR_FILENO);
}

ChildResult run_for_output(const std::string& program, const std::vector<std::string>& args) {
    // The -1 makes spawn open /dev/null as standard input.
    return run_collecting(program, args, -1, STDOUT_FILENO);
}
