#pragma once

#include <csignal>
#include <string>
#include <vector>

// What a finished child left: its exit status (128 + signal when killed)
// and what it wrote to the stream that was collected. `error` names a
// failure to start or to wait for it; the status means nothing then.
// `cancelled` says that SIGTERM came while it ran and was passed on to it.
struct ChildResult {
    int status = -1;
    std::string messages;
    std::string error;
    bool cancelled = false;
};

// Both runs below take SIGTERM, which CUPS sends to cancel a job, while
// the child runs: the caller keeps it blocked, the run passes it on to the
// child and waits for the child to end. The child starts with SIGTERM at
// its default action and nothing blocked.

// The signals that cancel a job: SIGTERM alone.
sigset_t cancel_signals();

// Runs `program` with `args` (element 0 included) and no shell between,
// standard input from `input_fd`, standard output shared with this
// process, standard error collected; waits for it to end.
ChildResult run_child(const std::string& program, const std::vector<std::string>& args,
                      int input_fd);

// Runs `program` with `args` and standard input from /dev/null, standard
// output collected, standard error shared with this process; waits for it
// to end.
ChildResult run_for_output(const std::string& program, const std::vector<std::string>& args);
