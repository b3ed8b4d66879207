#include "job/fixed_format.h"

#include <cmath>

std::int64_t hundredths(float size) {
    // A float has 24 significant bits and 100 has 7: the product is exact
    // in a double, and only the rounding to a whole number is left.
    return static_cast<std::int64_t>(std::round(static_cast<double>(size) * 100));
}

std::string format_hundredths(std::int64_t hundredths, int width) {
    const bool negative = hundredths < 0;
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(hundredths)
                                             : static_cast<std::uint64_t>(hundredths);
    const std::uint64_t cents = magnitude % 100;
    // Appended piece by piece: g++ 12 at -O3 takes a chain of + on a
    // literal for overlapping copies (-Wrestrict).
    std::string text;
    if (negative) text.push_back('-');
    text.append(std::to_string(magnitude / 100));
    text.push_back('.');
    text.push_back(static_cast<char>('0' + cents / 10));
    text.push_back(static_cast<char>('0' + cents % 10));
    if (text.size() < static_cast<std::size_t>(width))
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}
