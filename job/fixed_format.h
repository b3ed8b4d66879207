#pragma once

#include <string>
#include <string_view>

// A "%W.Pf" directive: at least `width` characters, `precision` decimals.
struct FixedFormat {
    int width = 0;
    int precision = 6;
};

// Reads the "W.P" between "%" and "f"; missing parts keep their defaults.
FixedFormat parse_fixed_directive(std::string_view text);

// The exact decimal value of `value`, rounded to the directive's decimals
// with a value exactly halfway rounded away from zero (10.125 gives
// 10.13, where printf would round to even), padded on the left with blanks.
std::string format_fixed(double value, FixedFormat format);
