// Fuzzes the fixed-point formatter of the point-size line against a slow
// exact decimal expansion: any finite double at 0 to 40 decimals, and
// above all the stored 32-bit point sizes at "%5.2f".
#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/exact_decimal.h"
#include "job/fixed_format.h"

namespace {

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider fuzz(data, size);
    static const FixedFormat kPointSizeFormat = parse_fixed_directive("5.2");
    switch (fuzz.ConsumeIntegralInRange(0, 2)) {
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
        default:
            check_format(std::bit_cast<double>(fuzz.ConsumeIntegral<std::uint64_t>()),
                         {fuzz.ConsumeIntegralInRange(0, 60), fuzz.ConsumeIntegralInRange(0, 40)});
            return 0;
    }
}
