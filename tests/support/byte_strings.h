#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

// Bytes as C escapes, so that CR, LF and 0x04 show in a failure message.
std::string escape_bytes(std::string_view bytes);

// Compares two byte strings and, when they differ, shows both escaped
// from a little before the first difference.
testing::AssertionResult bytes_equal(const char* expected_expr, const char* actual_expr,
                                     std::string_view expected, std::string_view actual);

#define EXPECT_BYTES_EQ(expected, actual) EXPECT_PRED_FORMAT2(bytes_equal, expected, actual)
#define ASSERT_BYTES_EQ(expected, actual) ASSERT_PRED_FORMAT2(bytes_equal, expected, actual)
