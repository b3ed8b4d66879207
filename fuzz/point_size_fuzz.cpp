// Fuzzes the point-size reader and the formatter of the sizes a job writes
// against slow exact references: the reader on any text, the formatter on
// the stored 32-bit sizes of the accepted range and on every float from 0
// to the largest it takes, at "%5.2f".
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

void check_format(float value) {
    // Sizes are never negative, and -0 is 0, which writes no size at all.
    if (std::signbit(value) || !(value <= kMaxSize)) return;
    const std::string expected = padded(exact_fixed(static_cast<double>(value), 2), 5);
    const std::string actual = format_hundredths(hundredths(value), 5);
    if (actual == expected) return;
    (void)std::fprintf(stderr, "%a at %%5.2f: \"%s\", expected \"%s\"\n",
                       static_cast<double>(value), actual.c_str(), expected.c_str());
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
    switch (fuzz.ConsumeIntegralInRange(0, 2)) {
        case 0:  // the range of accepted point sizes
            check_format(fuzz.ConsumeFloatingPointInRange(1.0f, 99.99f));
            return 0;
        case 1:  // any float, as every stored size is one
            check_format(std::bit_cast<float>(fuzz.ConsumeIntegral<std::uint32_t>()));
            return 0;
        default:  // the text after "P="
            check_reading(fuzz.ConsumeRandomLengthString(kMaxText));
            return 0;
    }
}
