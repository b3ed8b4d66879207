#include "job/text/utf8_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The decoder's view of `bytes`: ASCII as itself, a "*" for each byte
// given up, and each character as <hex code point>; a sequence still open
// at the end is given up there.
std::string decoded(const std::string& bytes) {
    Utf8Decoder decoder;
    std::string out;
    auto stars = [&out](std::size_t n) { out.append(n, '*'); };
    for (const char ch : bytes) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x80) {
            stars(decoder.interrupt());
            out += ch;
            continue;
        }
        const Utf8Step step = decoder.feed(byte);
        stars(step.stars);
        if (step.code_point == Utf8Step::kNone) continue;
        char hex[16];
        (void)std::snprintf(hex, sizeof hex, "<%X>", static_cast<unsigned>(step.code_point));
        out += hex;
    }
    stars(decoder.interrupt());
    return out;
}

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::string decoded;
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class Utf8Decoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8Decoding, Decodes) {
    EXPECT_EQ(GetParam().decoded, decoded(GetParam().bytes));
}

// Every ill-formed byte is one "*", and the byte that showed a sequence
// to be bad is read again: a lead byte starts a new sequence, ASCII is
// itself.
INSTANTIATE_TEST_SUITE_P(
    Utf8Decoder, Utf8Decoding,
    testing::Values(
        DecodeCase{"TwoThreeAndFourBytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
                   "<E9><20AC><1F600>"},
        DecodeCase{"SmallestAndLargestOfEachLength",
                   "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
                   "<80><7FF><800><FFFF><10000><10FFFF>"},
        DecodeCase{"AroundTheSurrogates", "\xED\x9F\xBF\xEE\x80\x80", "<D7FF><E000>"},
        DecodeCase{"StrayContinuationBytes",
                   "a\x80\xBF"
                   "b",
                   "a**b"},
        DecodeCase{"LeadBytesThatNeverStartOne", "\xC0\xC1\xF5\xF8\xFE\xFF", "******"},
        DecodeCase{"OverlongForms", "\xC0\xAF\xE0\x80\xAF\xF0\x80\x80\xAF", "*********"},
        DecodeCase{"Surrogate", "\xED\xA0\x80\xED\xBF\xBF", "******"},
        DecodeCase{"AboveTheLastCodePoint", "\xF4\x90\x80\x80\xF7\xBF\xBF\xBF", "********"},
        DecodeCase{"CutByAnAsciiByte",
                   "\xE2\x82"
                   "a\xF0\x9F\x98\n",
                   "**a***\n"},
        DecodeCase{"CutByANewLeadByte", "\xE2\x82\xC3\xA9", "**<E9>"},
        DecodeCase{"CutByTheEnd", "x\xF0\x9F\x98", "x***"},
        DecodeCase{"LeadByteAloneAtTheEnd", "\xC3", "*"}),
    [](const testing::TestParamInfo<DecodeCase>& case_info) { return case_info.param.name; });

// Every scalar value, encoded the textbook way, decodes to itself with
// nothing left open.
TEST(Utf8Decoder, EveryCodePointRoundTrips) {
    Utf8Decoder decoder;
    for (char32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        unsigned char bytes[4];
        int n = 0;
        if (cp < 0x800) {
            bytes[n++] = static_cast<unsigned char>(0xC0 | cp >> 6);
        } else if (cp < 0x10000) {
            bytes[n++] = static_cast<unsigned char>(0xE0 | cp >> 12);
            bytes[n++] = static_cast<unsigned char>(0x80 | (cp >> 6 & 0x3F));
        } else {
            bytes[n++] = static_cast<unsigned char>(0xF0 | cp >> 18);
            bytes[n++] = static_cast<unsigned char>(0x80 | (cp >> 12 & 0x3F));
            bytes[n++] = static_cast<unsigned char>(0x80 | (cp >> 6 & 0x3F));
        }
        bytes[n++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        Utf8Step step;
        for (int i = 0; i < n; ++i) {
            step = decoder.feed(bytes[i]);
            ASSERT_EQ(0, step.stars) << std::hex << static_cast<unsigned>(cp);
            if (i + 1 < n) {
                ASSERT_EQ(Utf8Step::kNone, step.code_point)
                    << std::hex << static_cast<unsigned>(cp);
            }
        }
        ASSERT_EQ(cp, step.code_point) << std::hex << static_cast<unsigned>(cp);
        ASSERT_EQ(0, decoder.pending());
    }
}

// The decoder's reading of four bytes from its start: the length and
// character of the sequence they begin, or 0 when it is not well-formed.
std::size_t first_sequence(const unsigned char (&bytes)[4], char32_t& code_point) {
    Utf8Decoder decoder;
    for (std::size_t i = 0; i < 4; ++i) {
        if (bytes[i] < 0x80) return 0;  // ends the sequence: ill-formed
        const Utf8Step step = decoder.feed(bytes[i]);
        if (step.stars != 0) return 0;
        if (step.code_point != Utf8Step::kNone) {
            code_point = step.code_point;
            return i + 1;
        }
    }
    return 0;
}

// The whole-sequence reader agrees with the decoder on every lead byte and
// every pair after it, with a fourth byte that is ASCII or a continuation.
TEST(Utf8Decoder, WholeSequencesAgreeWithTheDecoder) {
    for (unsigned lead = 0x80; lead <= 0xFF; ++lead)
        for (unsigned b1 = 0; b1 <= 0xFF; ++b1)
            for (unsigned b2 = 0; b2 <= 0xFF; ++b2)
                for (const unsigned b3 : {0x7Fu, 0xBFu}) {
                    const unsigned char bytes[4] = {
                        static_cast<unsigned char>(lead), static_cast<unsigned char>(b1),
                        static_cast<unsigned char>(b2), static_cast<unsigned char>(b3)};
                    char32_t expected = 0;
                    char32_t actual = 0;
                    const std::size_t length = first_sequence(bytes, expected);
                    ASSERT_EQ(length, whole_utf8_sequence(bytes, actual))
                        << std::hex << lead << " " << b1 << " " << b2 << " " << b3;
                    if (length != 0) {
                        ASSERT_EQ(static_cast<unsigned>(expected), static_cast<unsigned>(actual));
                    }
                }
}

// The short reader takes the two- and three-byte sequences of every lead
// but E0, ED and the combining marks' CC and CD, and nothing else, as the
// decoder reads them.
TEST(Utf8Decoder, ShortSequencesAgreeWithTheDecoder) {
    std::size_t short_leads = 0;
    for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
        bool taken = false;
        for (unsigned b1 = 0; b1 <= 0xFF; ++b1)
            for (unsigned b2 = 0; b2 <= 0xFF; ++b2) {
                const unsigned char bytes[4] = {static_cast<unsigned char>(lead),
                                                static_cast<unsigned char>(b1),
                                                static_cast<unsigned char>(b2), 0xBF};
                char32_t expected = 0;
                char32_t actual = 0;
                const std::size_t length = short_utf8_sequence(little_endian_word(bytes), actual);
                if (length == 0) continue;
                taken = true;
                ASSERT_EQ(first_sequence(bytes, expected), length)
                    << std::hex << lead << " " << b1 << " " << b2;
                ASSERT_EQ(static_cast<unsigned>(expected), static_cast<unsigned>(actual));
                ASSERT_LE(length, 3u);
            }
        short_leads += taken;
    }
    EXPECT_EQ((0xDFu - 0xC2u + 1 - 2) + (0xEFu - 0xE1u + 1 - 1), short_leads);
}

}  // namespace
