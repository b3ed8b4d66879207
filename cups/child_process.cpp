/*
 * Runs a program directly and gathers one of its output streams through a pipe. Both public
 * functions go through run_collecting, which makes the pipe, spawns the child, reads until end of
 * file and only then reaps it. Failures travel back as text in the result's error, with the status
 * left at or set to -1.
 */
#include "cups/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace {

// The messages of a run are a few lines; anything past this is read and
// dropped, so that the child never blocks on a full pipe.
constexpr std::size_t kMessageLimit = std::size_t{64} * 1024;

// Reads errno, so it must come straight after the call that failed.
std::string failure(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

void read_messages(int fd, std::string& messages) {
    char buffer[4096];
    while (true) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        // Near the limit only part of a block is kept: with 65000 bytes stored and 4096 read, room
        // is 536; after that it is 0 and the loop merely drains.
        const std::size_t room = kMessageLimit - std::min(kMessageLimit, messages.size());
        messages.append(buffer, std::min(room, static_cast<std::size_t>(got)));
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

// Spawns the child with its standard input and the collected stream
// (standard output or error) in place.
pid_t spawn(const std::string& program, const std::vector<std::string>& args, int input_fd,
            int collected_fd, int collected_as, std::string& error) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    // The pointers borrow from args, which must stay unchanged until posix_spawn returns.
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (const int code = posix_spawn_file_actions_init(&actions); code != 0) {
        // The posix_spawn family returns its error code, so failure(), which reads errno, does not
        // fit here.
        error = std::string("posix_spawn_file_actions_init: ") + std::strerror(code);
        return -1;
    }
    if (input_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, input_fd, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The duplicate lacks close-on-exec and so survives into the program.
    posix_spawn_file_actions_adddup2(&actions, collected_fd, collected_as);
    pid_t pid = -1;
    const int code = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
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
    const pid_t pid = spawn(program, args, input_fd, pipe_fds[1], collected_as, result.error);
    // While this process held a write end, read_messages would never see end of file.
    close(pipe_fds[1]);
    if (pid < 0) {
        close(pipe_fds[0]);
        return result;
    }
    read_messages(pipe_fds[0], result.messages);
    close(pipe_fds[0]);
    // Waiting before reading could hang: a child blocked on a full pipe never exits.
    result.status = wait_for(pid, result.error);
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
