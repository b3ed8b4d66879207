#pragma once

#include "job/io/text_mode_reader.h"
#include "job/job_settings.h"
#include "job/structured_job.h"

// What a structured job says of its input named `input_name` (as typed):
// the header's text, the name, or "standard input" for "-"; the time of
// the file's last change, or now for a stream, in local time.
JobTitle job_title(const JobSettings& settings, const char* input_name, bool standard_input,
                   const TextModeReader& input);
