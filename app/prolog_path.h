#pragma once

#include <string>
#include <string_view>

// The prolog's file name, which lies beside the program.
constexpr std::string_view kPrologName = "POSTSCRI.DLD";

// The program's own path: the running executable as the kernel knows it,
// so that a run through PATH or a symlink finds its real directory; else
// `argv0`.
std::string program_path(const char* argv0);

// Replaces everything after the last folder separator of `program` (on
// Linux "/" alone, a backslash being part of a name there) with the
// prolog's name; a bare program name gives the bare prolog name.
std::string prolog_path_for(std::string_view program);
