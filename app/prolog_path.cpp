/*
 * Builds the prolog's path from the program's, by the system's own separator rules.
 */
#include "app/prolog_path.h"

#include "app/process_platform.h"

std::string program_path(const char* argv0) {
    return own_program_path(argv0);
}

std::string prolog_path_for(std::string_view program) {
    const std::size_t separator = last_separator(program);
    if (separator == std::string_view::npos) return std::string(kPrologName);
    // The separator stays: "/opt/v/vantrel" gives "/opt/v/POSTSCRI.DLD".
    std::string path(program.substr(0, separator + 1));
    path += kPrologName;
    return path;
}
