#include "options/number_reading.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_sign(char c) {
    return c == '+' || c == '-';
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Where the digits starting at `at` end.
std::size_t skip_digits(std::string_view text, std::size_t at) {
    while (at < text.size() && is_digit(text[at])) ++at;
    return at;
}

// Where the mantissa at the front of `text` ends: a sign, then digits with
// an optional point, or a point and at least one digit; 0 when there is none.
std::size_t mantissa_end(std::string_view text) {
    const std::size_t start = !text.empty() && is_sign(text[0]) ? 1 : 0;
    const std::size_t int_end = skip_digits(text, start);
    if (int_end == text.size() || text[int_end] != '.') return int_end > start ? int_end : 0;
    const std::size_t end = skip_digits(text, int_end + 1);
    return end - start > 1 ? end : 0;  // a lone point is no number
}

// The signed digits of the exponent whose letter is at `at`; empty when
// there is no letter or no digit after it, which leaves the letter out.
std::string_view exponent_digits(std::string_view text, std::size_t at) {
    if (at == text.size() || std::string_view("EeDd").find(text[at]) == std::string_view::npos)
        return {};
    std::size_t digits = at + 1;
    if (digits < text.size() && is_sign(text[digits])) ++digits;
    const std::size_t end = skip_digits(text, digits);
    return end > digits ? text.substr(at + 1, end - at - 1) : std::string_view{};
}

// The number at the front of `text` (white space already gone), with a D
// exponent written as e; empty when `text` does not start with a number.
std::string number_prefix(std::string_view text) {
    const std::size_t end = mantissa_end(text);
    if (end == 0) return {};
    std::string number(text.substr(0, end));
    const std::string_view exponent = exponent_digits(text, end);
    if (!exponent.empty()) number.append("e").append(exponent);
    return number;
}

}  // namespace

std::int16_t read_int16(std::string_view text) {
    constexpr int kMax = std::numeric_limits<std::int16_t>::max();
    constexpr int kMin = std::numeric_limits<std::int16_t>::min();
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && is_sign(text[at])) ++at;
    // The magnitude stops growing once it is past every limit.
    int magnitude = 0;
    for (; at < text.size() && is_digit(text[at]); ++at)
        magnitude = std::min(magnitude * 10 + (text[at] - '0'), -kMin);
    const int value = negative ? -magnitude : std::min(magnitude, kMax);
    return static_cast<std::int16_t>(value);
}

std::optional<float> read_point_size(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && is_space(text[at])) ++at;
    const std::string number = number_prefix(text.substr(at));
    if (number.empty()) return 0.0f;
    // strtod takes the whole prefix: its grammar holds this one, and the
    // program never leaves the "C" locale, whose decimal point is ".". Too
    // large for a double gives infinity, too small 0 or a double that
    // narrows to 0 (from_chars would report both as out of range).
    const double value = std::strtod(number.c_str(), nullptr);
    // From halfway between the largest float and 2^128 on, narrowing
    // would round to infinity.
    constexpr double kFloatLimit = 0x1.ffffffp127;
    if (!(std::fabs(value) < kFloatLimit)) return std::nullopt;
    return static_cast<float>(value);
}
