#pragma once

#include <span>
#include <string>
#include <string_view>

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
};

using ArgumentList = std::span<const char* const>;

// The text after "=" of the first argument that is the value option
// `letter` ("T=4", "t=4"); empty when there is none. `letter` is one of A to Z.
std::string_view find_value_option(char letter, ArgumentList args);

// True when some argument is the switch `letter`: "/" and the letter in
// either case, whatever follows ("/L", "/l", "/Landscape"); `letter` is
// one of A to Z.
bool has_switch(char letter, ArgumentList args);

// Reads the options of a whole command line: every element after the
// program's path and the two file names, in one pass. The first that is
// neither a value option ("T=", "F=", "P=", "L=", "H=", "M=", "W=", "S=",
// "E=") nor a known switch refuses the run; then the values are checked in
// the order T, F, P, L, W, S, E, M and the first bad one refuses it; last
// the margins are held against the paper. Of two options with the same
// letter the first counts. Only a structured job asks for its paper.
OptionsResult read_options(ArgumentList command_line);
