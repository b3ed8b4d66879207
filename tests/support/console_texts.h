#pragma once

#include <string>

// What the console shows, byte for byte, each line ended in CR LF.

// A run that got as far as the job: the progress line, then that the job
// was written to `output`, that it could not be, or that `input` (the
// input or the prolog) could not be read.
std::string console_written(const std::string& output);
std::string console_cannot_write(const std::string& output);
std::string console_cannot_read(const std::string& input);

// A run refused before the job begins.
std::string console_usage();
// The answer to --help: every switch and option with its real range.
std::string console_help();
std::string console_version();
std::string console_unknown_option(const std::string& arg);
std::string console_bad_tab();
std::string console_bad_font();
std::string console_bad_point_size();
std::string console_bad_page_length();
std::string console_bad_column_width();
std::string console_bad_line_spacing();
std::string console_bad_margins();
std::string console_bad_columns();
std::string console_bad_number_every();
std::string console_unknown_paper(const std::string& name);
// The environment's options: an entry that is no option, and the line
// that follows a refusal of a value from there.
std::string console_unknown_environment_option(const std::string& entry);
std::string console_set_in_environment(const std::string& entry);
std::string console_cannot_open_input(const std::string& input);
std::string console_cannot_open_output(const std::string& output);
std::string console_output_is_input(const std::string& output);
std::string console_output_is_prolog(const std::string& output);
std::string console_cannot_open_prolog(const std::string& path);
