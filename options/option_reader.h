#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "job/job_settings.h"

// What refuses a command line: the option whose value is out of range, an
// argument that is no option at all, a paper that is not known or the
// system's paper file that is not read. The words are the caller's.
enum class Refusal {
    none,
    tab,
    font,
    point_size,
    page_length,
    unknown_option,
    paper,
    column_width,
    line_spacing,
    margins,
    paper_file,
    columns,
    number_every,
};

// The settings of a run, or why its command line is refused.
struct OptionsResult {
    Refusal refusal = Refusal::none;
    JobSettings settings;
    // The argument, as typed, when it is Refusal::unknown_option.
    const char* unknown_option = nullptr;
    // The paper's name, as given or as the system names it, when it is
    // Refusal::paper.
    std::string unknown_paper;
    // The system's paper file, when it is Refusal::paper_file.
    std::string paper_file;
    // The entry of the environment's options (VANTREL) that refuses the
    // run, when it is one of them: the unknown option, or the value option
    // whose value is refused.
    const char* environment_entry = nullptr;
};

using ArgumentList = std::span<const char* const>;

// The text after "=" of the first argument that is the value option
// `letter` ("T=4", "t=4"); empty when there is none. `letter` is one of A to Z.
std::string_view find_value_option(char letter, ArgumentList args);

// True when some argument is the switch `letter`: "/" and the letter in
// either case, whatever follows ("/L", "/l", "/Landscape"); `letter` is
// one of A to Z.
bool has_switch(char letter, ArgumentList args);

// The entries of the environment's options (the VANTREL variable): the
// text split at blanks (spaces, tabs, line ends), with no quoting, so that
// an entry never holds a blank.
std::vector<std::string> environment_options(std::string_view text);

// Reads the options of a whole command line: every element after the
// program's path and the two file names, in one pass. The first that is
// neither a value option ("T=", "F=", "P=", "L=", "H=", "M=", "W=", "S=",
// "E=", "C=", "N=") nor a known switch refuses the run; then the values are
// checked in the order T, F, P, L, W, S, E, M, C, N and the first bad one
// refuses it. Of two options with the same letter the first counts. Only a
// structured job asks for its paper.
//
// `environment` holds the environment's options, read before the command
// line unless it has /I: all of them must be known options (/I is none
// there) with values in their ranges, else they refuse the run whatever
// the command line says. Their switches add to the command line's; a value
// option counts only where the command line has none of that letter.
OptionsResult read_options(ArgumentList command_line, ArgumentList environment = {});
