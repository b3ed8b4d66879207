/*
 * Lays out a temporary tree with the program in bin/ and runs it from work/, and spells the
 * console texts of runs that reached their output.
 */
#include "tests/program_folder.h"

#include <filesystem>

ProgramFolder::ProgramFolder() {
    std::filesystem::create_directory(dir_.file("bin"));
    std::filesystem::create_directory(dir_.file("work"));
    std::filesystem::copy_file(VANTREL_BINARY, program());
}

Outcome ProgramFolder::run(const std::vector<std::string>& args, RunOptions options) const {
    // Overrides the caller's cwd, in a copy.
    options.cwd = work("");
    return run_program(program(), args, options);
}

std::string console_written(const std::string& output) {
    return "\r\nWriting Output\rFile Written to " + output + "\r\n";
}

std::string console_cannot_write(const std::string& output) {
    return "\r\nWriting Output\r\r\nCannot write to " + output + ".\r\n";
}
