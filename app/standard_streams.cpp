#include "app/standard_streams.h"

#include <fcntl.h>

#include <cerrno>
#include <string>
#include <string_view>

namespace {

bool is_closed(int fd) {
    return fcntl(fd, F_GETFD) < 0 && errno == EBADF;
}

}  // namespace

StandardStreams guard_standard_descriptors() {
    StandardStreams streams;
    for (int fd = 0; fd < 3; ++fd) {
        if (!is_closed(fd)) continue;
        streams.closed[static_cast<std::size_t>(fd)] = true;
        // The lowest free descriptor is `fd`, since those below it are open.
        const int null = open("/dev/null", O_RDWR | O_NOCTTY);
        if (null != fd) streams.guarded = false;
    }
    return streams;
}

bool names_standard_stream(const char* name, int fd) {
    const std::string_view text(name);
    const std::string number = std::to_string(fd);
    return text == "-" || text == (fd == 0 ? "/dev/stdin" : "/dev/stdout") ||
           text == "/dev/fd/" + number || text == "/proc/self/fd/" + number;
}
