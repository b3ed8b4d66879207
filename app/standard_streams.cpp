#include "app/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace {

bool is_closed(int fd) {
    return fcntl(fd, F_GETFD) < 0 && errno == EBADF;
}

// True when `fd` may be used the way its name is used: read for an input,
// written for an output.
bool opened_for(int fd, bool writing) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return false;
    const int access = flags & O_ACCMODE;
    return access == O_RDWR || access == (writing ? O_WRONLY : O_RDONLY);
}

bool is_dash(const char* name) {
    return std::string_view(name) == "-";
}

// "-" for 0 or 1, or a name of the same file as `fd`.
bool names_fd(const char* name, int fd) {
    if (fd < 2 && is_dash(name)) return true;
    return same_file(identity_of_path(name), identity_of_fd(fd));
}

}  // namespace

StandardStreams guard_standard_descriptors() {
    StandardStreams streams;
    for (int fd = 0; fd < 3; ++fd) streams.closed[static_cast<std::size_t>(fd)] = is_closed(fd);
    if (streams.closed == std::array<bool, 3>{}) return streams;
    // The read end lands on the first closed descriptor, the lowest free
    // one, and the write end on the next closed one or above 2; the read
    // end then takes the places of the others, the write end's included.
    int ends[2];
    if (pipe(ends) != 0) {
        streams.guarded = false;
        return streams;
    }
    for (int fd = ends[0] + 1; fd < 3; ++fd) {
        if (streams.closed[static_cast<std::size_t>(fd)] && dup2(ends[0], fd) != fd)
            streams.guarded = false;
    }
    if (ends[1] > 2) close(ends[1]);
    streams.guard = identity_of_fd(ends[0]);
    return streams;
}

int standard_fd_named(const char* name, int fd) {
    if (fd < 2 && is_dash(name)) return fd;
    return names_fd(name, fd) && opened_for(fd, fd != STDIN_FILENO) ? fd : -1;
}

bool names_closed_stream(const char* name, int fd, const StandardStreams& standard) {
    if (is_dash(name)) return standard.closed[static_cast<std::size_t>(fd)];
    return same_file(identity_of_path(name), standard.guard);
}

// Only the name counts, so that a message about a closed standard output
// named as the output goes to standard error as well.
int console_fd_for(const char* output_name) {
    if (output_name == nullptr) return STDOUT_FILENO;
    return names_fd(output_name, STDOUT_FILENO) ? STDERR_FILENO : STDOUT_FILENO;
}
