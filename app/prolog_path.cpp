#include "app/prolog_path.h"

#include <unistd.h>

#include <vector>

std::string program_path(const char* argv0) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) break;
        if (static_cast<std::size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
    return argv0 == nullptr ? std::string() : std::string(argv0);
}

std::string prolog_path_for(std::string_view program) {
    // On Linux a backslash is an ordinary character of a file name.
    const std::size_t separator = program.rfind('/');
    if (separator == std::string_view::npos) return std::string(kPrologName);
    std::string path(program.substr(0, separator + 1));
    path += kPrologName;
    return path;
}
