#pragma once

#include <string>

// What the console shows after the progress line, byte for byte: a run
// that wrote its job to `output`, one that could not write it, and one that
// could not read `input` (the input or the prolog).
std::string console_written(const std::string& output);
std::string console_cannot_write(const std::string& output);
std::string console_cannot_read(const std::string& input);
