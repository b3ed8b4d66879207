#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

// The calls about the running process in which POSIX systems and Windows
// differ: its arguments, its own path, the local time, and how it meets
// signals and error boxes. Names are UTF-8 on both. One source file per
// system implements this header: process_platform_posix.cpp,
// process_platform_windows.cpp.

// The arguments, element 0 the program's path, as UTF-8: on Windows from
// the wide command line, whatever the ANSI code page is.
std::vector<std::string> program_arguments(int argc, char** argv);

// The running program's own path as the system knows it (through PATH and
// symlinks), else `argv0`.
std::string own_program_path(const char* argv0);
// Where the last folder separator of `path` is: "/" on POSIX; "\", "/"
// and the ":" of a drive on Windows. npos when there is none.
std::size_t last_separator(std::string_view path);

// The value of the environment variable `name` (ASCII), as UTF-8 on both
// systems; empty when it is not set.
std::string environment_value(std::string_view name);

// The local time of `when`, as localtime_r gives it; false when the
// system cannot tell.
bool local_time(std::time_t when, std::tm& local);

// Readies the process for the run: a reader of the job that goes away, or
// a file-size limit, shows up as a failed write instead of a signal
// (POSIX); a drive without its medium fails an open instead of asking the
// user (Windows).
void prepare_process();

// Lets the process hold as many files open as the system lets it, for a
// list of inputs that are kept open: the soft limit of descriptors up to
// the hard one (POSIX). Nothing changes where that fails, or on Windows,
// whose handles have no such limit.
void allow_open_files();
