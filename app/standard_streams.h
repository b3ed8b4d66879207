#pragma once

#include <array>

#include "job/io/file_identity.h"
#include "job/io/platform.h"

// Which of the standard streams (input, output and error) the program was
// started without, and what holds their places now.
struct StandardStreams {
    std::array<bool, 3> closed{};
    FileIdentity guard;   // valid when one was closed and the system gives the guard one
    bool guarded = true;  // false when the guard could not be put in place
};

// Puts one empty pipe, read end only, in the place of every closed
// standard stream, so that no file the run opens can land there: reads
// from it end at once and writes fail, as they would on the closed
// stream, and no name that the user can give opens the same file, so a
// name that reaches it (/dev/stderr after 2>&-) is known by its identity.
StandardStreams guard_standard_descriptors();

// The standard `stream` when `name` stands for it: "-" for input and
// output, or, when the stream is open for the use (reading input, writing
// output and error), any name of the same file (/dev/stdout,
// /dev/./stdout, /proc/self/fd/1, or the file that the shell opened).
// kNoFile otherwise. Such a name is used through the stream, as the shell
// set it up: opened again it would be a new open file, cut and written
// from offset 0.
NativeFile standard_file_named(const char* name, StandardStream stream);

// True when `name` stands for a standard stream that was closed: "-" for
// `stream` (input or output), or any name of the guard.
bool names_closed_stream(const char* name, StandardStream stream, const StandardStreams& standard);

// The stream for console text when the job goes to `output_name` (null
// before the command line names one): standard error when the job goes
// to standard output, else standard output.
StandardStream console_stream_for(const char* output_name);
