#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Reads a decimal integer: blanks and tabs skipped, then one optional sign
// directly followed by the digits, up to the first non-digit. Text without
// digits reads as 0. A value beyond the 16-bit range reads as the nearer
// limit, so that it can never wrap into an accepted one.
std::int16_t read_int16(std::string_view text);

// Reads a decimal number: white space skipped, an optional sign, digits
// with an optional point (or a point and at least one digit), then an
// optional exponent (E, e, D or d, optional sign, at least one digit).
// Reading stops at the first character that does not fit; text that is no
// number reads as 0. The value is taken as a double and narrowed to the
// nearest float; none when it is too large for a float.
std::optional<float> read_point_size(std::string_view text);
