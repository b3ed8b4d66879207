#pragma once

#include <cstddef>

// The blanks that take a tab from `column` (0 for the first character of
// a line) to the next tab stop, the next multiple of `width`: 1 to width.
constexpr std::size_t blanks_to_tab_stop(std::size_t column, std::size_t width) {
    return width - column % width;
}
