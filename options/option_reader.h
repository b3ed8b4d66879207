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

// Reads the option arguments; every element of `args` is looked at, the
// program's path and the two file names included.
OptionsResult read_options(ArgumentList args);
