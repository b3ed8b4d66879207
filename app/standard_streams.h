#pragma once

#include <array>

// Which of the descriptors 0 to 2 (standard input, output and error) the
// program was started without.
struct StandardStreams {
    std::array<bool, 3> closed{};
    bool guarded = true;  // false when /dev/null could not be put in place
};

// Puts /dev/null on every closed descriptor 0 to 2, so that no file the
// run opens can land there and take console text meant for the user.
StandardStreams guard_standard_descriptors();

// True when `name` stands for the program's own descriptor `fd` (0 or 1):
// "-", /dev/stdin or /dev/stdout, /dev/fd/N or /proc/self/fd/N. Opening
// such a name again would make a new open file, cut and written from
// offset 0, instead of the one the shell set up.
bool names_standard_stream(const char* name, int fd);
