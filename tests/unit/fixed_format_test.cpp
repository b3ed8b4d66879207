#include "job/fixed_format.h"

#include <gtest/gtest.h>

namespace {

struct SizeCase {
    float size;
    std::int64_t hundredths;
    const char* text;  // at "%5.2f"
};

// The sizes are stored as 32-bit floats: each case takes the exact value
// of the float, not of the decimal literal.
TEST(SizeFormat, RoundsTheExactValueWithTiesUpward) {
    const SizeCase cases[] = {
        {12.0f, 1200, "12.00"},
        {9.5f, 950, " 9.50"},
        {10.125f, 1013, "10.13"},
        {2.675f, 267, " 2.67"},
        {9.999f, 1000, "10.00"},
        {99.99f, 9999, "99.99"},
        {1.0f, 100, " 1.00"},
        {0.125f, 13, " 0.13"},
        {0.005f, 0, " 0.00"},
        {0.0f, 0, " 0.00"},
        {4.235f, 424, " 4.24"},
        {123456.5f, 12345650, "123456.50"},
        {kMaxSize, 99999999590400, "999999995904.00"},
    };
    for (const SizeCase& c : cases) {
        EXPECT_EQ(c.hundredths, hundredths(c.size)) << c.size;
        EXPECT_EQ(c.text, format_hundredths(hundredths(c.size), 5)) << c.size;
    }
}

// The layout takes the number that the job's text says, not the float.
TEST(SizeFormat, WrittenSizeIsTheNumberOfTheText) {
    EXPECT_EQ(10.0, written_size(9.999f));
    EXPECT_EQ(99.99, written_size(99.99f));
    EXPECT_EQ(2.67, written_size(2.675f));
    EXPECT_EQ("-1.50", format_hundredths(-150, 0));
}

}  // namespace
