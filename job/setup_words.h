#pragma once

#include "job/io/text_mode_writer.h"
#include "job/job_settings.h"

// The setup lines that the classic and the structured job both write, in
// this order: compressed or normal print, the font, and the point size
// when one is asked for ("/CurPoint %5.2f def" and NewFont).
void write_font_setup(TextModeWriter& output, const JobSettings& settings);
