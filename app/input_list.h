#pragma once

#include <string>
#include <vector>

#include "job/io/text_mode_reader.h"

// Reads the names of a list of inputs (/B) to its end: one name a line,
// the line ended by LF or CR LF (or by the end of the list). A line that
// is empty or holds only blanks and tabs is skipped; any other is a name
// as it stands, blanks and all, as `ls` and `find` write them. False when
// reading the list failed.
bool read_input_list(TextModeReader& list, std::vector<std::string>& names);
