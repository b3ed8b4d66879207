#pragma once

#include <cstddef>
#include <functional>
#include <span>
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

// The texts of a job of several inputs (/B), in their order. `open` gives
// the reader of the i-th at its start, or null when it cannot be opened;
// it is asked for the texts in order, once for each pass that reads the
// file (a text that is not a regular file is read once and kept in a
// temporary file for a second pass), and what it gave before is not read
// again once it is asked for the next.
struct JobTexts {
    JobTitle job;                      // the job's own %%Title and date
    std::span<const JobTitle> titles;  // each text's header
    std::function<TextModeReader*(std::size_t)> open;
    std::size_t at = 0;  // set to the text being read when the job ended
};

// Writes one structured job of all the texts: each begins a new sheet,
// with its own header, whose "Page k of N" counts that text's sheets, and
// its pages labelled from 1 again; %%Pages is the total. With a header the
// sheets of every text are counted before the job begins.
JobStatus write_structured_job(TextModeReader& prolog, JobTexts& texts, TextModeWriter& output,
                               const JobSettings& settings,
                               const BodyKernel& kernel = chosen_body_kernel());
