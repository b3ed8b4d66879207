#pragma once

#include <cstdint>
#include <string>

// The sizes that a job writes (the point size, and the structured job's
// line spacing and column width) go into it with two decimals, as
// "%5.2f" prints them, and the layout works with the value as written.
// Both take the number from here, so that the sheet is laid out for the
// size the printer is told.

// The largest size, in absolute value, that `hundredths` takes: far above
// any size a job accepts, and small enough that a hundredth of it is exact.
constexpr float kMaxSize = 1e12f;

// `size` in hundredths: its exact value rounded to the nearest hundredth,
// a value exactly halfway rounded away from zero (10.125 gives 1013, where
// printf would round to even). `size` is finite and at most kMaxSize.
std::int64_t hundredths(float size);

// The size as the job writes it: `hundredths` with two decimals, padded on
// the left with blanks to at least `width` characters.
std::string format_hundredths(std::int64_t hundredths, int width);

// The size that the job's text of `size` stands for.
inline double written_size(float size) {
    return static_cast<double>(hundredths(size)) / 100;
}
