#pragma once

#include <string_view>

#include "job/io/file_identity.h"
#include "job/job_settings.h"
#include "job/structured_job.h"

// What a structured job says of its input named `input_name` (as typed
// or listed), which is `identity`: the header's text, the name, or
// "standard input" for "-"; the time of the file's last change, or now
// for a stream, in local time.
JobTitle job_title(const JobSettings& settings, std::string_view input_name, bool standard_input,
                   const FileIdentity& identity);
