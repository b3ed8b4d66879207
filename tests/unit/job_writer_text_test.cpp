// UTF-8 text (/U) and tab stops (/T) through the job writer: input bytes
// and settings against the exact body of the job.
#include <gtest/gtest.h>

#include <string>

#include "job/job_writer.h"
#include "tests/support/byte_strings.h"
#include "tests/support/job_run.h"
#include "tests/support/worked_examples.h"

namespace {

using examples::kDefaultSetup;

constexpr std::size_t kMax = JobWriter::kMaxStringChars;
const std::string kEnd = ")show\r\nFF \r\n\x04";
const std::string kSplit = ")show\r\n(";

JobSettings text_settings(bool utf8, std::int16_t tab_stop_width) {
    JobSettings settings;
    settings.utf8 = utf8;
    settings.tab_stop_width = tab_stop_width;
    return settings;
}

// The body of the job: what follows the default setup lines, the same in
// every body loop that this processor can run.
std::string body_of(const std::string& input, const JobSettings& settings,
                    std::size_t block = kBlockSize) {
    TempDir dir;
    std::string body;
    bool first = true;
    for (const BodyKernel& kernel : body_kernels()) {
        if (!kernel.supported()) continue;
        const JobRun run = run_job_in(dir, "", input, settings, block, block, block, kernel);
        EXPECT_EQ(JobStatus::written, run.status) << kernel.name;
        EXPECT_EQ(0u, run.output.rfind(kDefaultSetup, 0)) << escape_bytes(run.output);
        const std::string path_body = run.output.substr(kDefaultSetup.size());
        if (!first) {
            EXPECT_BYTES_EQ(body, path_body) << kernel.name << " body loop";
        }
        body = path_body;
        first = false;
    }
    return body;
}

// A body as the job has it, from one written with '#' for the hollow box
// of a character that cannot print and '<' '>' for the halves of a wide
// one: each of them is a code of the sign font (set 5), an octal escape one
// of code page 1252 (set 0), and a string of another set than the open one
// ends, and the next begins with the set's name. A page end goes back to 0.
std::string with_sets(const std::string& written) {
    const std::string page_end = ")show\r\nFF \r\n(";
    std::string body;
    int set = 0;
    auto need = [&](int wanted) {
        if (wanted != set) body += ")show\r\nU" + std::to_string(wanted) + "(";
        set = wanted;
    };
    for (std::size_t i = 0; i < written.size(); ++i) {
        const char c = written[i];
        if (written.compare(i, page_end.size(), page_end) == 0) {
            body += page_end;
            set = 0;
            i += page_end.size() - 1;
        } else if (c == '#' || c == '<' || c == '>') {
            need(5);
            body += c == '#' ? "\\200" : c == '<' ? "\\201" : "\\202";
        } else if (c == '\\' && i + 1 < written.size() && written[i + 1] >= '0' &&
                   written[i + 1] <= '7') {
            need(0);
            body += written.substr(i, 4);
            i += 3;
        } else if (c == '\\') {
            body += written.substr(i, 2);
            ++i;
        } else {
            body += c;
        }
    }
    return body;
}

std::string blanks(std::size_t n) {
    return std::string(n, ' ');
}

struct TextCase {
    const char* name;
    bool utf8;
    std::int16_t tab_stop_width;
    std::string input;
    std::string body;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class TextCases : public testing::TestWithParam<TextCase> {};

TEST_P(TextCases, Converts) {
    const TextCase& c = GetParam();
    EXPECT_BYTES_EQ(c.body, body_of(c.input, text_settings(c.utf8, c.tab_stop_width)));
}

INSTANTIATE_TEST_SUITE_P(
    Utf8, TextCases,
    testing::Values(
        TextCase{"Latin1AsOctalEscapes", true, 0, "Jean-Luc R\xC3\xA9my, \xC3\x9F\xC3\xBF\xC2\xA0",
                 "(Jean-Luc R\\351my, \\337\\377\\240" + kEnd},
        TextCase{"CodePageExtras", true, 0,
                 "\xE2\x82\xAC 5 \xC5\x93uvre \xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x94 \xE2\x80\xA6 "
                 "\xC5\xA0\xC5\xB8\xE2\x84\xA2",
                 "(\\200 5 \\234uvre \\223q\\224 \\227 \\205 \\212\\237\\231" + kEnd},
        TextCase{"LookAlikes", true, 0,
                 "a\xE2\x80\x90"
                 "b\xE2\x80\x91"
                 "c\xE2\x80\x92"
                 "d\xE2\x88\x92"
                 "1\xE2\x80\x80"
                 "2\xE2\x80\x8A"
                 "3\xE2\x80\xAF"
                 "4",
                 "(a-b-c-d-1 2 3 4" + kEnd},
        TextCase{"CharactersOfTheOtherSetsAndBoxes", true, 0,
                 "\xD0\x96\xD0\xB0 \xE2\x88\x9E \xF0\x9F\x98\x80 \xC2\x85 \xC4\x8D\xE2\x94\x80",
                 "()show\r\nU3(\\226\\260 )show\r\nU5(\\215 \\201\\202 \\200 )show\r\nU1("
                 "\\215)show\r\nU4(\\200" +
                     kEnd},
        TextCase{"ByteOrderMarkAtTheStartPrintsNothing", true, 0, "\xEF\xBB\xBFok", "(ok" + kEnd},
        TextCase{"ByteOrderMarkElsewhereIsAStar", true, 0,
                 "a\xEF\xBB\xBF\n\xEF\xBB\xBF\f\xEF\xBB\xBF",
                 with_sets("(a#)show\r\nCRLF\r\n(#)show\r\nFF \r\n(#") + kEnd},
        TextCase{"SecondByteOrderMarkIsAStar", true, 0, "\xEF\xBB\xBF\xEF\xBB\xBF",
                 with_sets("(#") + kEnd},
        TextCase{"StrayContinuationBytes", true, 0,
                 "a\x80\xBF"
                 "b",
                 with_sets("(a##b") + kEnd},
        TextCase{"BadLeadBytes", true, 0, "\xC0\xC1\xF5\xFF.", with_sets("(####.") + kEnd},
        TextCase{"OverlongForms", true, 0, "\xC0\xAF.\xE0\x80\xAF.\xF0\x80\x80\xAF",
                 with_sets("(##.###.####") + kEnd},
        TextCase{"Surrogate", true, 0, "\xED\xA0\x80.", with_sets("(###.") + kEnd},
        TextCase{"LeadsE0AndEDAroundTheirLimits", true, 0,
                 "\xE0\xA0\x80.\xE0\x9F\xBF.\xED\x9F\xBF.\xED\xBF\xBF.",
                 with_sets("(#.###.#.###.") + kEnd},
        TextCase{"AboveTheLastCodePoint", true, 0, "\xF4\x90\x80\x80.", with_sets("(####.") + kEnd},
        TextCase{"CutByAsciiAndByControls", true, 0,
                 "\xE2\x82"
                 "a\xC3(\xF0\x9F\x98\x01\xE2\x82\n\xC3\f\xC3\r.",
                 with_sets("(##a#\\(###*##)show\r\nCRLF\r\n(#)show\r\nFF \r\n(#*.") + kEnd},
        TextCase{"CutByANewLeadByte", true, 0, "\xE2\x82\xC3\xA9", with_sets("(##\\351") + kEnd},
        TextCase{"CutByTheEnd", true, 0, "ab\xF0\x9F\x98", with_sets("(ab###") + kEnd},
        TextCase{"CtrlZEndsTheTextInASequence", true, 0, "\xC3\x1A\xA9", with_sets("(#") + kEnd},
        TextCase{"WithoutUtf8EveryHighByteIsAStar", false, 0, "R\xC3\xA9my \xEF\xBB\xBF",
                 "(R**my ***" + kEnd},
        // Decomposed text, as some systems write names: a letter and its mark.
        TextCase{"CombiningMarksComposeWithTheLetterBefore", true, 0,
                 "Re\xCC\x81my A\xCC\x8A n\xCC\x83 c\xCC\xA7 Z\xCC\x8C y\xCC\x88 Y\xCC\x88 "
                 "e\xCC\x80 O\xCC\x82",
                 "(R\\351my \\305 \\361 \\347 \\216 \\377 \\237 \\350 \\324" + kEnd},
        // Where code page 1252 lacks the letter, another set may have it.
        TextCase{"CombiningMarksComposeIntoLatinExtendedA", true, 0,
                 "c\xCC\x8C e\xCC\x84 S\xCC\xA6 o\xCC\x8B z\xCC\x87",
                 "()show\r\nU1(\\215 \\223 \\001 \\321 \\374" + kEnd},
        TextCase{"CombiningMarksWithoutAComposedLetterAreStars", true, 0,
                 "\xCC\x81"
                 "a q\xCC\x81 \xC3\xA9\xCC\x81 e\xCC\x81\xCC\x81 1\xCC\x81 x\xCC\x84 "
                 "(\xCC\x81 e\t\xCC\x81 \xE2\x82\xAC\xCC\x81",
                 with_sets("(#a q# \\351# \\351# 1# x# \\(# e   # \\200#") + kEnd},
        TextCase{"CombiningMarkAfterALineEndIsAStar", true, 0, "e\n\xCC\x81\fe\r\n\xCC\x88",
                 with_sets("(e)show\r\nCRLF\r\n(#)show\r\nFF \r\n(e)show\r\nCRLF\r\n(#") + kEnd},
        TextCase{"WithoutUtf8CombiningMarksAreBytes", false, 0, "e\xCC\x81", "(e**" + kEnd}),
    [](const testing::TestParamInfo<TextCase>& case_info) { return case_info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    TabStops, TextCases,
    testing::Values(
        TextCase{"AtColumnZero", false, 8, "\tx", "(" + blanks(8) + "x" + kEnd},
        TextCase{"OneBeforeTheStop", false, 8, "abcdefg\tx", "(abcdefg x" + kEnd},
        TextCase{"AtTheStop", false, 8, "abcdefgh\tx", "(abcdefgh" + blanks(8) + "x" + kEnd},
        TextCase{"AfterATab", false, 8, "a\t\tb", "(a" + blanks(15) + "b" + kEnd},
        TextCase{"NarrowAndWideStops", false, 3, "ab\tc\td", "(ab c  d" + kEnd},
        TextCase{"WidestStops", false, 10, "abc\t|", "(abc" + blanks(7) + "|" + kEnd},
        TextCase{"EscapesCountOnce", false, 8, "(\\)\tx", "(\\(\\\\\\)" + blanks(5) + "x" + kEnd},
        TextCase{"StarsCountOnce", false, 8, "\x01\xE9\r\tx", "(***" + blanks(5) + "x" + kEnd},
        TextCase{"LineAndPageEndsStartAtColumnZero", false, 4, "ab\n\tc\fd\te",
                 "(ab)show\r\nCRLF\r\n(    c)show\r\nFF \r\n(d   e" + kEnd},
        TextCase{"Utf8CharactersCountOnce", true, 8, "R\xC3\xA9my\t\xD0\x96\t\xE2\x82\t.",
                 with_sets("(R\\351my    )show\r\nU3(\\226" + blanks(7) + "##" + blanks(6) + ".") +
                     kEnd},
        TextCase{"Utf8ByteOrderMarkTakesNoColumn", true, 4, "\xEF\xBB\xBF\tx",
                 "(" + blanks(4) + "x" + kEnd},
        TextCase{"ComposedLetterIsOneColumn", true, 4, "e\xCC\x81\tq\xCC\x81\tx",
                 with_sets("(\\351" + blanks(3) + "q#" + blanks(2) + "x") + kEnd},
        TextCase{"WithoutUtf8EachHighByteIsAColumn", false, 8, "R\xC3\xA9my\tx",
                 "(R**my   x" + kEnd},
        TextCase{"WithoutStopsATabIsTheFixedFill", true, 0, "ab\tc", "(ab   c" + kEnd}),
    [](const testing::TestParamInfo<TextCase>& case_info) { return case_info.param.name; });

// Characters and sequences at the string limit: an escaped character
// counts once and moves whole into the next string; the column goes on.
TEST(TextAtTheStringLimit, Utf8CharactersSplitWhole) {
    const JobSettings utf8 = text_settings(true, 0);
    const std::string almost(kMax - 1, 'a');
    EXPECT_BYTES_EQ("(" + almost + "\\351" + kSplit + "\\374" + kEnd,
                    body_of(almost + "\xC3\xA9\xC3\xBC", utf8));
    const std::string full(kMax, 'a');
    EXPECT_BYTES_EQ("(" + full + kSplit + "\\200" + kEnd, body_of(full + "\xE2\x82\xAC", utf8));
    // A cut sequence gives its stars on either side of the split.
    EXPECT_BYTES_EQ("(" + almost + ")show\r\nU5(\\200\\200b" + kEnd, body_of(almost + "\xE2\x82"
                                                                                      "b",
                                                                             utf8));
}

// The letter that ends a string takes its mark in that string.
TEST(TextAtTheStringLimit, CombiningMarkComposesWithTheLastLetterOfAString) {
    const JobSettings utf8 = text_settings(true, 0);
    const std::string almost(kMax - 1, 'a');
    EXPECT_BYTES_EQ("(" + almost + "\\351" + kSplit + "b" + kEnd, body_of(almost + "e\xCC\x81"
                                                                                   "b",
                                                                          utf8));
    const std::string full(kMax, 'a');
    EXPECT_BYTES_EQ("(" + almost + "\\341" + kEnd, body_of(full + "\xCC\x81", utf8));
}

TEST(TextAtTheStringLimit, TabStopsKeepTheColumnAcrossASplit) {
    const JobSettings stops = text_settings(false, 8);
    // Column 65,534 is 6 past a stop: the tab's 2 blanks go to the next string.
    const std::string almost(kMax - 1, 'a');
    EXPECT_BYTES_EQ("(" + almost + kSplit + "  x" + kEnd, body_of(almost + "\tx", stops));
    // "b" is at column 65,535 in the second string, so the tab is at a stop.
    const std::string full(kMax, 'a');
    EXPECT_BYTES_EQ("(" + full + kSplit + "b" + blanks(8) + "x" + kEnd,
                    body_of(full + "b\tx", stops));
    // With UTF-8 the same, after a character of the first string.
    EXPECT_BYTES_EQ("(" + almost + "\\351" + kSplit + "b" + blanks(8) + "x" + kEnd,
                    body_of(almost + "\xC3\xA9"
                                     "b\tx",
                            text_settings(true, 8)));
}

// Characters and a tab at every place of the body loop's 64-byte pieces,
// after plain letters and after parentheses, which make a piece dense.
TEST(TextAcrossPieces, CharactersAndTabStopsAtEveryPlace) {
    const JobSettings settings = text_settings(true, 8);
    for (const char fill : {'a', '('}) {
        const std::string printed_fill = fill == '(' ? "\\(" : "a";
        for (std::size_t before = 0; before < 140; ++before) {
            const std::string input = std::string(before, fill) + "\xC3\xA9\xE2\x82\xAC\t|\xD0\x96";
            std::string body = "(";
            for (std::size_t i = 0; i < before; ++i) body += printed_fill;
            body += "\\351\\200" + blanks(8 - (before + 2) % 8) + "|)show\r\nU3(\\226" + kEnd;
            EXPECT_BYTES_EQ(body, body_of(input, settings)) << before << " of " << fill;
        }
    }
}

// Changes of font set on two lines, the second with a tab after them, at
// every place of the pieces: the strings of the first line no longer count
// for the second line's column, though the piece that ends the first line
// also holds the second one's changes.
TEST(TextAcrossPieces, TabStopsAfterChangesOfSetOnTheNextLine) {
    const JobSettings settings = text_settings(true, 8);
    for (std::size_t before = 0; before < 140; ++before) {
        const std::string input = std::string(before, 'a') +
                                  "\xD0\x96\n\xD0\x96"
                                  "ab\xC3\xA9\t|\xC3\xA9\xD0\x96\tx";
        const std::string first = before == 0 ? "" : "(" + std::string(before, 'a') + ")show\r\n";
        const std::string body = (before == 0 ? "()show\r\n" : first) +
                                 "U3(\\226)show\r\nCRLF\r\n(\\226ab)show\r\nU0(\\351" + blanks(4) +
                                 "|\\351)show\r\nU3(\\226" + blanks(5) + "x" + kEnd;
        EXPECT_BYTES_EQ(body, body_of(input, settings)) << before;
    }
}

// Continuation bytes that no lead byte calls for, and the lead bytes that
// take the longer way (E0, ED, four bytes), at every place of the pieces.
TEST(TextAcrossPieces, StrayBytesAndRareLeadsAtEveryPlace) {
    const JobSettings settings = text_settings(true, 0);
    for (const char fill : {'a', '('}) {
        const std::string printed_fill = fill == '(' ? "\\(" : "a";
        for (std::size_t before = 0; before < 140; ++before) {
            const std::string input = std::string(before, fill) +
                                      "\xC3\xA9\xA9\xE2\x82\xAC\xAC\x80\xE0\xA4\x85\xED\x9F\xBF"
                                      "\xF0\x9F\x98\x80\xE2\x82\xC3|";
            std::string body = "(";
            for (std::size_t i = 0; i < before; ++i) body += printed_fill;
            body = with_sets(body + "\\351#\\200####<>###|") + kEnd;
            EXPECT_BYTES_EQ(body, body_of(input, settings)) << before << " of " << fill;
        }
    }
}

// A letter and its combining mark at every place of the pieces and of the
// output's blocks: the letter may be the last byte of a block.
TEST(TextAcrossPieces, CombiningMarkAtEveryPlaceOfPiecesAndBlocks) {
    const JobSettings settings = text_settings(true, 0);
    for (const std::size_t block : {std::size_t{64}, std::size_t{100}, kBlockSize}) {
        for (std::size_t before = 0; before < 140; ++before) {
            const std::string fill(before, 'x');
            const std::string input = fill + "e\xCC\x81(c\xCC\xA7";
            const std::string body = "(" + fill + "\\351\\(\\347" + kEnd;
            EXPECT_BYTES_EQ(body, body_of(input, settings, block))
                << before << " before, blocks of " << block;
        }
    }
}

// A sequence cut by the end of a 64 KiB block of the input goes on in the
// next block: one character, at every place it can be cut.
TEST(TextAcrossInputBlocks, SequenceCutAtABlockBoundary) {
    std::string lines;
    while (lines.size() + 100 <= kBlockSize) lines += std::string(99, 'x') + "\n";
    const std::string lines_body = [&] {
        std::string body;
        for (std::size_t i = 1; i <= lines.size() / 100; ++i)
            body += "(" + std::string(99, 'x') +
                    (i % 63 == 0 ? ")show\r\nFF \r\n" : ")show\r\nCRLF\r\n");
        return body;
    }();
    for (const std::string& character :
         {std::string("\xC3\xA9"), std::string("\xE2\x82\xAC"), std::string("\xF0\x9F\x98\x80")}) {
        for (std::size_t before = 1; before < character.size(); ++before) {
            const std::size_t fill = kBlockSize - lines.size() - before;
            const std::string input = lines + std::string(fill, 'y') + character + "z";
            const std::string printed = character.size() == 2   ? "\\351"
                                        : character.size() == 3 ? "\\200"
                                                                : ")show\r\nU5(\\201\\202";
            EXPECT_BYTES_EQ(lines_body + "(" + std::string(fill, 'y') + printed + "z" + kEnd,
                            body_of(input, text_settings(true, 0)))
                << character.size() << " bytes, " << before << " in the first block";
        }
    }
}

// The same job at every block size, the byte-order mark and sequences cut
// at every place.
TEST(TextAcrossInputBlocks, SameJobAtEveryBlockSize) {
    const std::string input =
        "\xEF\xBB\xBF\tR\xC3\xA9my\t\xE2\x82\xAC\t\xF0\x9F\x98\x80\xE2\x82\n\xC3\t\x80\xEF\xBB\xBF"
        "Re\xCC\x81my";
    const JobSettings settings = text_settings(true, 4);
    const std::string expected = body_of(input, settings);
    EXPECT_BYTES_EQ(
        with_sets("(    R\\351my    \\200   <>##)show\r\nCRLF\r\n(#   ##R\\351my") + kEnd,
        expected);
    for (const std::size_t block : {1u, 2u, 3u, 4u, 5u, 7u})
        EXPECT_BYTES_EQ(expected, body_of(input, settings, block)) << "block size " << block;
}

}  // namespace
