#include "job/fixed_format.h"

#include <gtest/gtest.h>

namespace {

struct FixedCase {
    double value;
    const char* directive;
    const char* text;
};

// The point sizes are stored as 32-bit floats: each case takes the exact
// value of the float, not of the decimal literal.
TEST(FormatFixed, RoundsTheExactValueWithTiesUpward) {
    const FixedCase cases[] = {
        {12.0f, "5.2", "12.00"},
        {9.5f, "5.2", " 9.50"},
        {10.125f, "5.2", "10.13"},
        {2.675f, "5.2", " 2.67"},
        {9.999f, "5.2", "10.00"},
        {99.99f, "5.2", "99.99"},
        {1.0f, "5.2", " 1.00"},
        {0.125, "5.2", " 0.13"},
        {0.005, ".2", "0.01"},
        {-2.5, ".0", "-3"},
        {123456.5, "3.1", "123456.5"},
        {0.0, "5.2", " 0.00"},
        {3.4028234663852886e38, ".0", "340282346638528859811704183484516925440"},
    };
    for (const FixedCase& c : cases)
        EXPECT_EQ(c.text, format_fixed(c.value, parse_fixed_directive(c.directive)))
            << c.value << " with %" << c.directive << "f";
}

TEST(FormatFixed, ReadsWidthAndPrecision) {
    const FixedFormat format = parse_fixed_directive("7.3");
    EXPECT_EQ(7, format.width);
    EXPECT_EQ(3, format.precision);
    EXPECT_EQ(6, parse_fixed_directive("").precision);
}

}  // namespace
