#pragma once

#include <span>
#include <string>
#include <string_view>

#include "job/job_settings.h"

// What refuses a command line: the option whose value is out of range, or
// an argument that is no option at all. The words are the caller's.
enum class Refusal { none, tab, font, point_size, page_length, unknown_option, paper };

// The settings of a run, or why its command line is refused.
struct OptionsResult {
    Refusal refusal = Refusal::none;
    JobSettings settings;
    // The argument, as typed, when it is Refusal::unknown_option.
    const char* unknown_option = nullptr;
    // The paper's name, as given or as the system names it, when it is
    // Refusal::paper.
    std::string unknown_paper;
};

using ArgumentList = std::span<const char* const>;

// The text after "=" of the first argument that is the value option
// `letter` ("T=4", "t=4"); empty when there is none. `letter` is upper case.
std::string_view find_value_option(char letter, ArgumentList args);

// True when some argument is the switch `letter`: "/" and the letter in
// either case, whatever follows ("/L", "/l", "/Landscape").
bool has_switch(char letter, ArgumentList args);

// Reads the options of a whole command line: every element after the
// program's path and the two file names. The first that is neither a value
// option ("T=", "F=", "P=", "L=", "H=", "M=") nor a known switch refuses
// the run; then the values are checked in the order T, F, P, L, M and the
// first bad one refuses it. Of two options with the same letter the first
// counts. Only a structured job asks libpaper for its paper.
OptionsResult read_options(ArgumentList command_line);
