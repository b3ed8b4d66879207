#pragma once

#include <string>

#include "job/body/kernels.h"
#include "job/io/text_mode_reader.h"
#include "job/io/text_mode_writer.h"
#include "job/job_settings.h"
#include "job/job_writer.h"

// What the job says of its text: the title (the input's name, or the
// header's text) and the date of its last change, "YYYY-MM-DD HH:MM".
struct JobTitle {
    std::string title;
    std::string date;
};

// Writes a structured job (/D): a DSC document whose every page stands
// alone. Its sheets are laid out here, from the widths of the font's
// glyphs, so that the job says where each one begins and how many there
// are. With a header on every sheet (/H) the text is laid out twice, the
// first time only to count the sheets: a regular file is read again, any
// other input is kept in an unlinked temporary file meanwhile.
//
// `kernel` picks the machine code that finds the bytes of the text that
// need the rules; every kernel writes the same job.
JobStatus write_structured_job(TextModeReader& prolog, TextModeReader& input,
                               TextModeWriter& output, const JobSettings& settings,
                               const JobTitle& title,
                               const BodyKernel& kernel = chosen_body_kernel());
