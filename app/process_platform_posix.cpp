// The POSIX half of the process's own calls.
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "app/process_platform.h"

std::vector<std::string> program_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

std::string own_program_path(const char* argv0) {
    std::vector<char> buffer(256);
    for (;;) {
        // readlink adds no NUL and cuts a long path silently, so a result that fills the buffer
        // may be incomplete: 256 bytes read into 256 are tried again with 512.
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) break;
        if (static_cast<std::size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
    return argv0 == nullptr ? std::string() : std::string(argv0);
}

// A backslash is an ordinary character of a file name here.
std::size_t last_separator(std::string_view path) {
    return path.rfind('/');
}

std::string environment_value(std::string_view name) {
    // getenv needs a terminating NUL, which a string_view need not have, hence the copy. A
    // variable set to nothing gives the same result as one not set.
    const char* value = std::getenv(std::string(name).c_str());
    return value == nullptr ? std::string() : std::string(value);
}

bool local_time(std::time_t when, std::tm& local) {
    return localtime_r(&when, &local) != nullptr;
}

// Neither call can fail for these two signals.
void prepare_process() {
    (void)std::signal(SIGPIPE, SIG_IGN);
    (void)std::signal(SIGXFSZ, SIG_IGN);
}

void allow_open_files() {
    rlimit limit{};
    // With the soft limit already at the hard one there is nothing to raise.
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    (void)setrlimit(RLIMIT_NOFILE, &limit);
}
