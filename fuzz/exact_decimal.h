#pragma once

#include <string>

// Slow, exact decimal arithmetic for checking the program's own number
// formatting: every finite double is an integer times a power of two, so
// its decimal expansion is finite and can be worked out digit by digit.

// The exact value of a finite `value` with `decimals` digits after the
// point, a remainder of one half or more rounded away from zero; a "-"
// before it when the sign bit is set. No padding.
std::string exact_fixed(double value, int decimals);
