#pragma once

#include <optional>
#include <string>
#include <string_view>

// Slow, exact arithmetic for checking the program's own number reading and
// formatting: every finite double is an integer times a power of two, and
// every decimal number a fraction of two integers, so both can be worked
// out without any rounding but the one asked for.

// The exact value of a finite `value` with `decimals` digits after the
// point, a remainder of one half or more rounded away from zero; a "-"
// before it when the sign bit is set. No padding.
std::string exact_fixed(double value, int decimals);

// The point size that `text` gives: the number at its front found by a
// regular expression, its exact value rounded to the nearest double and
// that to the nearest float, ties to even both times; 0 when no number is
// there, none when the float would be infinite.
std::optional<float> exact_point_size(std::string_view text);
