/*
 * Turns a failed comparison of byte strings into a readable message. bytes_equal finds the first
 * difference and shows the same stretch of both strings through escape_bytes; equal strings return
 * at once.
 */
#include "tests/support/byte_strings.h"

#include <algorithm>

std::string escape_bytes(std::string_view bytes) {
    std::string out;
    for (const char ch : bytes) {
        // Unsigned, since a negative char from 0x80 up would index kHex out of range below.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                if (c >= 0x20 && c < 0x7F) {
                    out += static_cast<char>(c);
                } else {
                    static constexpr char kHex[] = "0123456789ABCDEF";
                    out += "\\x";
                    out += kHex[c >> 4];
                    out += kHex[c & 0xF];
                }
        }
    }
    return out;
}

testing::AssertionResult bytes_equal(const char* expected_expr, const char* actual_expr,
                                     std::string_view expected, std::string_view actual) {
    if (expected == actual) return testing::AssertionSuccess();
    // Stops at the end of the shorter string, so "abc" against "abcd" differs at byte 3.
    const auto mismatch =
        std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    const std::size_t at = static_cast<std::size_t>(mismatch.first - expected.begin());
    // Keeps 40 bytes of lead-in without wrapping below zero: a difference at byte 100 shows from
    // byte 60, one at byte 12 from byte 0. The 120 bytes shown are counted before escaping.
    const std::size_t from = at < 40 ? 0 : at - 40;
    auto excerpt = [from](std::string_view s) {
        return escape_bytes(s.substr(std::min(from, s.size()), 120));
    };
    return testing::AssertionFailure()
           << actual_expr << " differs from " << expected_expr << " at byte " << at << " (sizes "
           << expected.size() << " and " << actual.size() << ")\n"
           << "  expected from byte " << from << ": \"" << excerpt(expected) << "\"\n"
           << "  actual   from byte " << from << ": \"" << excerpt(actual) << "\"";
}
