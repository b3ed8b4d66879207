#include "job/fixed_format.h"

#include <charconv>
#include <cmath>
#include <cstddef>

namespace {

constexpr int kMaxDecimals = 40;
// Every double has a finite decimal expansion of at most 1074 decimals.
constexpr int kExactDecimals = 1074;

int read_count(std::string_view text, int fallback) {
    if (text.empty()) return fallback;
    int value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc{} || value < 0) return fallback;
    return value;
}

// Adds one unit in the last place of a string of decimal digits and
// a point; a carry out of the first digit adds a leading 1.
void increment_digits(std::string& digits) {
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] == '.') continue;
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
}

}  // namespace

FixedFormat parse_fixed_directive(std::string_view text) {
    FixedFormat format;
    const std::size_t point = text.find('.');
    format.width = read_count(text.substr(0, point), 0);
    if (point != std::string_view::npos) format.precision = read_count(text.substr(point + 1), 0);
    if (format.precision > kMaxDecimals) format.precision = kMaxDecimals;
    return format;
}

std::string format_fixed(double value, FixedFormat format) {
    if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
    const bool negative = std::signbit(value);
    // 309 integer digits, the point and every decimal a double can have.
    static constexpr std::size_t kBufferSize = 310 + 1 + kExactDecimals;
    char exact[kBufferSize];
    const auto result = std::to_chars(exact, exact + kBufferSize, std::fabs(value),
                                      std::chars_format::fixed, kExactDecimals);
    const std::string_view all(exact, static_cast<std::size_t>(result.ptr - exact));
    const std::size_t point = all.find('.');
    const std::size_t keep =
        point + (format.precision > 0 ? 1 + static_cast<std::size_t>(format.precision) : 0);
    std::string digits(all.substr(0, keep));
    if (all[point + 1 + static_cast<std::size_t>(format.precision)] >= '5')
        increment_digits(digits);
    if (negative) digits.insert(digits.begin(), '-');
    if (digits.size() < static_cast<std::size_t>(format.width))
        digits.insert(0, static_cast<std::size_t>(format.width) - digits.size(), ' ');
    return digits;
}
