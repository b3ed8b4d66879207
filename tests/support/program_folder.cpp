/*
 * Makes bin/ and work/ in a temporary folder and copies in the program alone; a test adds the
 * prolog itself.
 */
#include "tests/support/program_folder.h"

#include <filesystem>

ProgramFolder::ProgramFolder() {
    std::filesystem::create_directory(dir_.file("bin"));
    std::filesystem::create_directory(dir_.file("work"));
    std::filesystem::copy_file(VANTREL_BINARY, program());
}

Outcome ProgramFolder::run(const std::vector<std::string>& args, RunOptions options) const {
    options.cwd = work("");
    return run_program(program(), args, options);
}
