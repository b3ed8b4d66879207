/*
 * Runs tables of literal texts through two readers and compares each result exactly. The integer
 * reader saturates, so it has an answer for every text tried here; the decimal reader returns an
 * optional that is empty when the number is too large for a float. In both, text without a usable
 * number reads as 0, and reading ends at the first character that does not fit.
 */
#include "options/number_reading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

struct IntegerCase {
    std::string text;
    std::int16_t value;
};

// Only space and tab count as blanks here: a newline, CR or vertical tab in front gives 0. A
// second sign, or a blank after the sign, leaves no digits, so that is 0 too.
TEST(ReadInt16, TakesTheLeadingDigitsAfterBlanksAndOneSign) {
    const IntegerCase cases[] = {
        {"", 0},    {"abc", 0}, {"7", 7},   {"  \t 42", 42}, {"+5", 5},
        {"-3", -3}, {"4x", 4},  {"4.5", 4}, {"007", 7},      {"-", 0},
        {"+", 0},   {"- 5", 0}, {"+-5", 0}, {"\n5", 0},      {"\r5", 0},
        {"\v5", 0}, {"5 6", 5}, {"-0", 0},  {"12-3", 12},    {"\t-10", -10},
    };
    for (const IntegerCase& c : cases)
        EXPECT_EQ(c.value, read_int16(c.text)) << '"' << c.text << '"';
}

// Wrapping would turn 65539 into 3 and 65536 into 0, both accepted.
TEST(ReadInt16, SaturatesAtTheSixteenBitLimits) {
    // Long inputs exceed 64 bits as well, so the limit must hold while digits are still being
    // read. Leading zeros add nothing: 24 characters can still mean 12.
    const IntegerCase cases[] = {
        {"32767", 32767},
        {"32768", 32767},
        {"65536", 32767},
        {"65539", 32767},
        {"-32768", -32768},
        {"-32769", -32768},
        {"-65533", -32768},
        {"99999999999999999999999", 32767},
        {"-99999999999999999999999", -32768},
        {"000000000000000000000012", 12},
    };
    for (const IntegerCase& c : cases)
        EXPECT_EQ(c.value, read_int16(c.text)) << '"' << c.text << '"';
}

struct NumberCase {
    std::string text;
    float value;
};

TEST(ReadPointSize, FollowsTheDecimalGrammar) {
    // White space is wider than for integers, and D works like E: 125d-1 is 12.5. An exponent
    // without digits is dropped, so 1.5E+ is 1.5. Underflow is 0, not a missing value.
    const NumberCase cases[] = {
        {"12", 12.0f},
        {"9.5", 9.5f},
        {" \t\n\v\f\r7", 7.0f},
        {"+8", 8.0f},
        {"-2.5", -2.5f},
        {".5", 0.5f},
        {"-.25", -0.25f},
        {"5.", 5.0f},
        {"12,5", 12.0f},
        {"1.2E1", 12.0f},
        {"1.2e1", 12.0f},
        {"1.2D1", 12.0f},
        {"125d-1", 12.5f},
        {"1e+1", 10.0f},
        {"1.5e", 1.5f},
        {"1.5E+", 1.5f},
        {"1.5d-x", 1.5f},
        {"1.5e 2", 1.5f},
        {"2ee1", 2.0f},
        {"3.1.4", 3.1f},
        {"", 0.0f},
        {"abc", 0.0f},
        {".", 0.0f},
        {"-.", 0.0f},
        {"+-1", 0.0f},
        {"- 1", 0.0f},
        {"e5", 0.0f},
        {".e5", 0.0f},
        {"inf", 0.0f},
        {"infinity", 0.0f},
        {"nan", 0.0f},
        {"NAN(1)", 0.0f},
        {"0x10", 0.0f},
        {"0x1p4", 0.0f},
        {"99.99", 99.99f},
        {"99.990001", 99.99f},
        {"0.99999999", 1.0f},
        {"1e-50", 0.0f},
        {"1e-99999999999999999999", 0.0f},
        {"1e-40", 1e-40f},
        {"3.40282356e38", std::numeric_limits<float>::max()},
        {"0." + std::string(400, '0') + "1", 0.0f},
    };
    for (const NumberCase& c : cases) {
        const std::optional<float> value = read_point_size(c.text);
        // Reading an empty optional is undefined, so the test ends here instead.
        ASSERT_TRUE(value.has_value()) << '"' << c.text << '"';
        EXPECT_EQ(c.value, *value) << '"' << c.text << '"';
    }
}

// Decimal to double, then double to float: the float nearest the double.
TEST(ReadPointSize, NarrowsTheDoubleToTheNearestFloat) {
    EXPECT_EQ(static_cast<float>(2.675), read_point_size("2.675"));
    EXPECT_EQ(static_cast<float>(0.1), read_point_size("1d-1"));
    // 1 + 2^-24 and 1 + 3 * 2^-24 lie halfway between two floats: each
    // goes to the one with an even last digit.
    EXPECT_EQ(1.0f, read_point_size("1.000000059604644775390625"));
    EXPECT_EQ(1.0f + 0x1p-22f, read_point_size("1.000000178813934326171875"));
    const std::optional<float> tiny = read_point_size("1e-40");
    ASSERT_TRUE(tiny.has_value());
    EXPECT_EQ(FP_SUBNORMAL, std::fpclassify(*tiny));
}

TEST(ReadPointSize, HasNoValueBeyondTheFloatRange) {
    // The float limit lies between neighbouring texts: 3.40282356e38 still rounds down to the
    // largest float, 3.40282357e38 is past the halfway point to 2^128.
    const std::string cases[] = {"1e39",
                                 "-1e39",
                                 "1e400",
                                 "3.40282357e38",
                                 "1D99999999999999999999",
                                 "1" + std::string(400, '0')};
    for (const std::string& text : cases)
        EXPECT_FALSE(read_point_size(text).has_value()) << '"' << text << '"';
}

}  // namespace
