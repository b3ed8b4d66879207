#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

// What a run of a program left: its exit status (128 + signal when killed)
// and every byte it wrote to standard output and standard error.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

struct RunOptions {
    std::string cwd = ".";
    std::string argv0;        // element 0 as the program sees it; the path when empty
    std::string stdout_file;  // standard output goes here; a temporary file when empty

    // Descriptors of the test's own given as standard input and output, as
    // a shell's redirections give them (`< file`, `>> file`, a terminal);
    // the caller keeps and closes them. /dev/null and stdout_file otherwise.
    int stdin_fd = -1;
    int stdout_fd = -1;
    int stderr_fd = -1;  // with it, Outcome::err stays empty
    // Descriptors closed before the program starts, like `<&-` or `>&-`.
    std::vector<int> closed_fds;

    // Standard output is a pipe that the test reads, like `| head -c N`:
    // after `pipe_read_limit` bytes it closes its end and reads no more.
    // With stdout_socket it is one end of a socket pair, read the same way.
    bool stdout_pipe = false;
    bool stdout_socket = false;
    std::size_t pipe_read_limit = std::numeric_limits<std::size_t>::max();

    // A limit on the size of every file the program writes (ulimit -f).
    std::optional<std::uint64_t> file_size_limit;
    // A limit on the number of open descriptors (ulimit -n).
    std::optional<std::uint64_t> descriptor_limit;
    // Seconds after which the program and every process it started are
    // killed (status 128 + SIGKILL), so that a run that hangs fails its
    // test instead of stopping the suite. Not with a stdout pipe.
    std::optional<unsigned> time_limit;
    // Run as this user and group (needs root); else as the test's user.
    std::optional<uid_t> uid;
    std::optional<gid_t> gid;
};

// Runs `program` with `args` and waits for it. SIGPIPE and SIGXFSZ start
// at their default actions, so that only the program's own handling counts.
Outcome run_program(const std::string& program, const std::vector<std::string>& args,
                    const RunOptions& options = {});

// True when this process can start programs as `uid`.
bool can_run_as(uid_t uid, gid_t gid);
