// Fuzzes the point-size reader and the fixed-point formatter of the
// point-size line against slow exact references: the reader on any text,
// the formatter on any finite double at 0 to 40 decimals, and above all
// on the stored 32-bit point sizes at "%5.2f".
#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "fuzz/exact_number.h"
#include "job/fixed_format.h"
#include "options/number_reading.h"

namespace {

// Longer texts only slow the exact reference down.
constexpr std::size_t kMaxText = 256;

std::string padded(std::string text, int width) {
    if (text.size() < static_cast<std::size_t>(width))
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

void check_format(double value, FixedFormat format) {
    if (!std::isfinite(value)) return;
    const std::string expected = padded(exact_fixed(value, format.precision), format.width);
    const std::string actual = format_fixed(value, format);
    if (actual == expected) return;
    (void)std::fprintf(stderr, "%a at %%%d.%df: \"%s\", expected \"%s\"\n", value, format.width,
                       format.precision, actual.c_str(), expected.c_str());
    std::abort();
}

std::string describe(std::optional<float> value) {
    if (!value) return "too large";
    char text[64];
    (void)std::snprintf(text, sizeof text, "%a (%.9g)", static_cast<double>(*value),
                        static_cast<double>(*value));
    return text;
}

// Same float to the bit, so that -0 and 0 differ too.
void check_reading(const std::string& text) {
    const std::optional<float> expected = exact_point_size(text);
    const std::optional<float> actual = read_point_size(text);
    if (expected.has_value() == actual.has_value() &&
        (!expected ||
         std::bit_cast<std::uint32_t>(*expected) == std::bit_cast<std::uint32_t>(*actual)))
        return;
    (void)std::fprintf(stderr, "\"%s\" read as %s, expected %s\n", text.c_str(),
                       describe(actual).c_str(), describe(expected).c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider fuzz(data, size);
    static const FixedFormat kPointSizeFormat = parse_fixed_directive("5.2");
    switch (fuzz.ConsumeIntegralInRange(0, 3)) {
        case 0:  // the range of accepted point sizes
            check_format(fuzz.ConsumeFloatingPointInRange(1.0f, 99.99f), kPointSizeFormat);
            return 0;
        case 1: {  // any float, as every stored point size is one
            const auto value =
                static_cast<double>(std::bit_cast<float>(fuzz.ConsumeIntegral<std::uint32_t>()));
            check_format(value, kPointSizeFormat);
            check_format(value,
                         {fuzz.ConsumeIntegralInRange(0, 60), fuzz.ConsumeIntegralInRange(0, 40)});
            return 0;
        }
        case 2:
            check_format(std::bit_cast<double>(fuzz.ConsumeIntegral<std::uint64_t>()),
                         {fuzz.ConsumeIntegralInRange(0, 60), fuzz.ConsumeIntegralInRange(0, 40)});
            return 0;
        default:  // the text after "P="
            check_reading(fuzz.ConsumeRandomLengthString(kMaxText));
            return 0;
    }
}
