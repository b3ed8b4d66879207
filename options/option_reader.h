#pragma once

#include <span>
#include <string_view>

#include "job/job_settings.h"

// The settings of a run, or the message that refuses its command line.
struct OptionsResult {
    bool accepted = true;
    JobSettings settings;
    std::string_view refusal;
};

using ArgumentList = std::span<const char* const>;

// The text after "=" of the first argument that is the value option
// `letter` ("T=4", "t=4"); empty when there is none. `letter` is upper case.
std::string_view find_value_option(char letter, ArgumentList args);

// True when some argument is the switch `letter`: "/" and the letter in
// either case, whatever follows ("/L", "/l", "/Landscape").
bool has_switch(char letter, ArgumentList args);

// Reads the option arguments of a whole command line and checks them in the
// order T, F, P, L; the first bad one refuses the run. Every element after
// the program's path is looked at, the two file names included.
OptionsResult read_options(ArgumentList command_line);
