#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "job/job_settings.h"

// The paper of M=: a name that libpaper knows (paper_names.h), in any
// case ("A4", "letter"), or a size in whole points, "595x842". Landscape
// numbers are turned to portrait. Nothing when it is neither.
std::optional<PaperSize> paper_from_option(std::string_view text);

// The system's paper (system_paper_name), or why there is none.
struct SystemPaper {
    std::optional<PaperSize> paper;
    std::string unknown_name;     // the name the system gives, when not known
    std::string unreadable_file;  // the paper file, when it is not to be read
};
SystemPaper system_paper();
