#pragma once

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
};

// Runs `program` with `args` and waits for it.
Outcome run_program(const std::string& program, const std::vector<std::string>& args,
                    const RunOptions& options = {});
