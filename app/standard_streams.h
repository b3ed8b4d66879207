#pragma once

#include <array>

#include "job/io/file_identity.h"

// Which of the descriptors 0 to 2 (standard input, output and error) the
// program was started without, and what holds their places now.
struct StandardStreams {
    std::array<bool, 3> closed{};
    FileIdentity guard;   // valid when one was closed
    bool guarded = true;  // false when the guard could not be put in place
};

// Puts one empty pipe, read end only, on every closed descriptor 0 to 2,
// so that no file the run opens can land there: reads from it end at once
// and writes fail, as they would on the closed descriptor, and no name
// that the user can give opens the same file, so a name that reaches it
// (/dev/stderr after 2>&-) is known by its identity.
StandardStreams guard_standard_descriptors();

// The descriptor `fd` (0, 1 or 2) when `name` stands for it: "-" for 0
// and 1, or, when `fd` is open for the use (reading 0, writing 1 and 2),
// any name of the same file (/dev/stdout, /dev/./stdout, /proc/self/fd/1, or
// the file that the shell opened). -1 otherwise. Such a name is used
// through the descriptor, as the shell set it up: opened again it would be
// a new open file, cut and written from offset 0.
int standard_fd_named(const char* name, int fd);

// True when `name` stands for a standard descriptor that was closed: "-"
// for `fd` (0 or 1), or any name of the guard.
bool names_closed_stream(const char* name, int fd, const StandardStreams& standard);

// The descriptor for console text when the job goes to `output_name`
// (null before the command line names one): standard error when the job
// goes to standard output, else standard output.
int console_fd_for(const char* output_name);
