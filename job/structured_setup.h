#pragma once

#include <cstdint>

#include "job/io/text_mode_reader.h"
#include "job/io/text_mode_writer.h"
#include "job/job_settings.h"
#include "job/layout/sheet_geometry.h"
#include "job/structured_job.h"

// The parts of a structured job around its pages: the DSC comments, the
// prolog, the setup and the trailer.

// The prolog, less a first line that begins with "%!": the job's own
// first line takes its place. Its line ends, CR LF or LF, leave as CR LF,
// and it ends with one.
void copy_prolog(TextModeReader& prolog, TextModeWriter& output);

void write_comments(TextModeWriter& output, const JobSettings& settings, const JobTitle& title,
                    const SheetGeometry& geometry, std::uint64_t sheets);

void write_setup(TextModeWriter& output, const JobSettings& settings,
                 const SheetGeometry& geometry);

// The trailer, which puts back the page device as the setup found it,
// and the number of pages when the comments could not tell it.
void write_trailer(TextModeWriter& output, const JobSettings& settings, std::uint64_t pages);
