#pragma once

#include <string>
#include <string_view>

#include "job/job_settings.h"

// The text as a reader delivers it: CR LF as LF, nothing from 0x1A on.
std::string text_mode_read(std::string_view file);

// The text with every LF as CR LF, as a writer sends it.
std::string crlf(std::string_view text);

// The job for a prolog file and an input file, computed the plain way: the
// files' bytes read one at a time with the DOS text-file rules, the job
// built in memory with every LF as CR LF; with UTF-8 every well-formed
// sequence is one character and every other byte from 0x80 one "*", and
// tab stops count the characters of the line. The program's streams and writer
// must give exactly these bytes, whatever their block size.
std::string reference_job(std::string_view prolog_file, std::string_view input_file,
                          const JobSettings& settings);
