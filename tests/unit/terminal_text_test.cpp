// Text read as a terminal shows it: escape sequences, overstrike and the
// lone CR, from the bytes of the text to the rows' strings, whole and cut
// into spans at every byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <span>
#include <string>

#include "job/body/body_loop.h"
#include "job/layout/rows.h"
#include "job/text/character_rule.h"
#include "tests/support/byte_strings.h"

namespace {

// The sheets and rows as the job has them: "[" a sheet begins, each row's
// string and command with its CR LF, "]" the sheet ends.
struct Recorder {
    std::string out;
    void begin_sheet() { out += "["; }
    void row(std::span<const unsigned char> text) { out.append(text.begin(), text.end()); }
    void end_sheet() { out += "]"; }
};

SheetGeometry columns(std::uint32_t count, std::uint32_t rows = 60) {
    SheetGeometry g;
    g.row_units = count * 600;
    g.wrapped_units = (count - 1) * 600;
    g.text_rows = rows;
    return g;
}

// The rows of `text` in Courier, handed over in spans of `span` bytes (0:
// all at once), or cut once at `cut`.
std::string rows_of(const std::string& text, std::size_t span = 0, std::size_t cut = 0,
                    const SheetGeometry& geometry = columns(80), int font = 1) {
    static const StyledRowGlyphs kFontGlyphs[3] = {styled_row_glyphs(1), styled_row_glyphs(2),
                                                   styled_row_glyphs(3)};
    Recorder recorder;
    Rows<Recorder> rows(geometry, kFontGlyphs[font - 1], recorder);
    const TextRules rules{3, 0, true, true};  // UTF-8, terminal text
    TextState state;
    const SpecialBits bits = body_kernels()[0].special_bits;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const auto feed = [&](std::size_t from, std::size_t to) {
        if (to > from) convert_text(rules, state, rows, {bytes + from, to - from}, bits);
    };
    if (span == 0) {
        feed(0, cut);
        feed(cut, text.size());
    } else {
        for (std::size_t at = 0; at < text.size(); at += span)
            feed(at, std::min(text.size(), at + span));
    }
    finish_text(rules, state, rows, bits);
    rows.finish();
    return recorder.out;
}

struct Case {
    const char* what;
    std::string text;
    std::string rows;  // between the sheet's brackets
};

const Case kCases[] = {
    // SGR: the style before its first character, the default back after.
    {"bold, then the default", "\x1b[1mbold\x1b[0m x\n", "0 -1 1 Y(bold )show\r\n0 -1 0 Y(x)R\r\n"},
    {"italic, bold italic, and 22 and 23 undo them", "\x1b[3mi\x1b[1mb\x1b[22mi\x1b[23mr\n",
     "0 -1 2 Y(i)show\r\n0 -1 3 Y(b)show\r\n0 -1 2 Y(i)show\r\n0 -1 0 Y(r)R\r\n"},
    {"blanks need no change of ink or font, but do of a box or a line",
     "\x1b[31ma\x1b[32m b\x1b[4m c\x1b[24m d\n",
     "13434880 -1 0 Y(a )show\r\n35072 -1 0 Y(b)show\r\n35072 -1 4 Y( c)1800 1200 Z\r\n"
     "35072 -1 0 Y( d)R\r\n"},
    {"at the row's start the style comes before the blanks", "\x1b[31mx\n\x1b[32m  y\n",
     "13434880 -1 0 Y(x)R\r\n35072 -1 0 Y(  y)R\r\n"},
    {"a style asked for and changed before a character costs nothing",
     "\x1b[1m\x1b[0m\x1b[31m\x1b[39mplain\n", "(plain)R\r\n"},
    {"8 colours: red, and 39 back", "\x1b[31mr\x1b[39mk\n",
     "13434880 -1 0 Y(r)show\r\n0 -1 0 Y(k)R\r\n"},
    {"bright blue", "\x1b[94mb\n", "6053119 -1 0 Y(b)R\r\n"},
    {"256 colours: the cube", "\x1b[38;5;208mo\n", "16746240 -1 0 Y(o)R\r\n"},
    {"256 colours: a grey", "\x1b[38;5;240mg\n", "5789784 -1 0 Y(g)R\r\n"},
    {"24-bit colour", "\x1b[38;2;10;20;30mx\n", "660510 -1 0 Y(x)R\r\n"},
    {"24-bit colour with colons and an empty colour space", "\x1b[38:2::10:20:30mx\n",
     "660510 -1 0 Y(x)R\r\n"},
    {"256 colours with colons", "\x1b[38:5:208mo\n", "16746240 -1 0 Y(o)R\r\n"},
    {"several attributes in one sequence, and 0 as an empty one", "\x1b[1;4;31mA\x1b[mB\n",
     "13434880 -1 5 Y(A)0 600 Z\r\n0 -1 0 Y(B)R\r\n"},
    {"a reset first in a sequence, and what comes after it", "\x1b[1m\x1b[0;31mr\x1b[1;32mg\n",
     "13434880 -1 0 Y(r)show\r\n35072 -1 1 Y(g)R\r\n"},
    {"a reset before a line end; a BS before it still prints", "\x1b[31mab\x1b[0m\nc\b\x1b[0m\nd\n",
     "13434880 -1 0 Y(ab)R\r\n0 -1 0 Y(c*)R\r\n(d)R\r\n"},
    {"sequences of 14 and 16 parameter bytes", "\x1b[38;2;255;10;0mx\x1b[38;2;255;255;255my\n",
     "16714240 -1 0 Y(x)show\r\n7763574 -1 0 Y(y)R\r\n"},
    // Ink that a dark screen needs reads on white paper too.
    {"white and light grey are darkened to one readable grey", "\x1b[97mw\x1b[37mg\n",
     "7763574 -1 0 Y(wg)R\r\n"},
    {"yellow is darkened in its hue", "\x1b[93my\n", "8026624 -1 0 Y(y)R\r\n"},
    {"faint black is grey", "\x1b[2mf\n", "8355711 -1 0 Y(f)R\r\n"},
    // Boxes: the run's place and width.
    {"a background box behind its run", "\x1b[44mab\x1b[49mc\n",
     "0 238 0 Y(ab)0 1200 Z\r\n0 -1 0 Y(c)R\r\n"},
    {"24-bit background", "x\x1b[48;2;255;255;0my\n",
     "(x)show\r\n0 16776960 0 Y(y)600 600 Z\r\n()R\r\n"},
    {"reverse of the default colours: white on black", "\x1b[7mr\x1b[27m\n",
     "16777215 0 0 Y(r)0 600 Z\r\n()R\r\n"},
    {"reverse of a colour: white on it", "\x1b[7;31mr\n",
     "16777215 13434880 0 Y(r)0 600 Z\r\n()R\r\n"},
    {"underline and strike", "\x1b[4mu\x1b[24;9ms\x1b[29m\n",
     "0 -1 4 Y(u)0 600 Z\r\n0 -1 8 Y(s)600 600 Z\r\n()R\r\n"},
    // Overstrike as nroff writes it.
    {"c BS c is bold", "N\bNA\bAM\bME\bE x\n", "0 -1 1 Y(NAME )show\r\n0 -1 0 Y(x)R\r\n"},
    {"_ BS c and c BS _ are underlined", "_\bu_\bnd\b_\n", "0 -1 4 Y(und)0 1800 Z\r\n()R\r\n"},
    {"other pairs share a cell", "a\bb+\n", "(a)show\r\n-600 M(b+)R\r\n"},
    {"a BS with nothing before it, or after it", "\bx\b\n", "(*x*)R\r\n"},
    // The lone CR.
    {"a progress line prints its last state", "10%\r20%\r100%\n", "(100%)R\r\n"},
    {"what a shorter line leaves stays", "abcdef\rXY\n", "(XYcdef)R\r\n"},
    {"a character after a CR takes a shared cell whole", "a\bbcd\rX\n", "(Xcd)R\r\n"},
    {"a shared cell that a CR leaves stays shared", "ab\bcde\rX\n", "(Xb)show\r\n-600 M(cde)R\r\n"},
    {"a pair struck after a CR takes one cell", "abc\rX\bY\n", "(X)show\r\n-600 M(Ybc)R\r\n"},
    {"ESC [ K erases the rest", "abcdef\rXY\x1b[K\n", "(XY)R\r\n"},
    {"the cells keep their styles", "\x1b[31mabc\x1b[0m\rX\n",
     "(X)show\r\n13434880 -1 0 Y(bc)R\r\n"},
    {"a CR LF is one line end", "a\r\nb\r\n", "(a)R\r\n(b)R\r\n"},
    {"old Mac text keeps its lines", "a\rb\rc", "(a)R\r\n(b)R\r\n(c)R\r\n"},
    // Sequences that print nothing.
    {"a hyperlink leaves its text", "\x1b]8;;http://example.org/\x1b\\link\x1b]8;;\x1b\\\n",
     "(link)R\r\n"},
    {"a title ended by BEL", "\x1b]0;my title\x07x\n", "(x)R\r\n"},
    {"a character set", "\x1b(Bx\x1b)0y\n", "(xy)R\r\n"},
    {"cursor moves and modes",
     "\x1b[2J\x1b[1;1H\x1b[?25lx\x1b[5A\x1b=\x1b"
     "7y\n",
     "(xy)R\r\n"},
    // An ESC that begins no whole sequence is a "*", and the rest is text.
    {"ESC and a control byte", "\x1b\x01x\n", "(**x)R\r\n"},
    {"a control sequence that a line end breaks", "\x1b[31\nx\n", "(*[31)R\r\n(x)R\r\n"},
    {"an ESC inside a string that no backslash follows", "\x1b]0;t\x1b[1mx\n",
     "(*]0;t)show\r\n0 -1 1 Y(x)R\r\n"},
    {"an ESC at the end of the text", "a\x1b", "(a*)R\r\n"},
    {"a string's UTF-8 lead byte cut short by an ESC that breaks it", "\x1b]0\xde\x1b[1\n",
     "(*]0)show\r\nU5(\\200*[1)R\r\n"},
    {"a sequence at the end of the text", "a\x1b[3", "(a*[3)R\r\n"},
    // (after a line end, so that the text's line ends are known)
    {"a string, an ESC and a CR: both ESCs print", "a\n\x1b]0t\x1b\r\nx\n",
     "(a)R\r\n(*]0t*)R\r\n(x)R\r\n"},
    {"a string and an ESC at the end of the text", "\x1b]0t\x1b", "(*]0t*)R\r\n"},
    // The classic job's rules stay for what is not terminal text.
    {"escapes and stars", "(\\)\x7f\x02\n", "(\\(\\\\\\)\x7f*)R\r\n"},
};

TEST(TerminalText, SequencesOverstrikeAndCarriageReturn) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_BYTES_EQ("[" + c.rows + "]", rows_of(c.text));
    }
}

// A sequence, an overstrike or a CR LF cut between two spans, anywhere, or
// the text read a byte at a time: the same rows.
TEST(TerminalText, CutAtEveryByte) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string whole = rows_of(c.text);
        for (std::size_t cut = 1; cut < c.text.size(); ++cut) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            EXPECT_BYTES_EQ(whole, rows_of(c.text, 0, cut));
        }
        EXPECT_BYTES_EQ(whole, rows_of(c.text, 1));
    }
}

// The style carries across a wrap and a line end; a new sheet names it
// again before its first character, as its prolog state begins afresh.
TEST(TerminalText, StyleAcrossRowsAndSheets) {
    EXPECT_BYTES_EQ("[13434880 -1 0 Y(abcd)W\r\n(ef)R\r\n(g)R\r\n]",
                    rows_of("\x1b[31mabcdef\ng\n", 0, 0, columns(5)));
    EXPECT_BYTES_EQ("[0 -1 4 Y(abcd)0 2400 Z\r\n()W\r\n(ef)0 1200 Z\r\n()R\r\n]",
                    rows_of("\x1b[4mabcdef\n", 0, 0, columns(5)));
    EXPECT_BYTES_EQ("[13434880 -1 0 Y(a)R\r\n][13434880 -1 0 Y(b)R\r\n]",
                    rows_of("\x1b[31ma\nb\n", 0, 0, columns(5, 1)));
    EXPECT_BYTES_EQ("[13434880 -1 0 Y(a)R\r\n][13434880 -1 0 Y(b)R\r\n]",
                    rows_of("\x1b[31ma\fb\n", 0, 0, columns(5)));
}

// A change of style just before a run that the row's end cuts: the run's
// characters after the cut are in the new style, however the spans fall.
// A cell that two glyphs share goes on shared past the cut of its row.
TEST(TerminalText, SharedCellAcrossACut) {
    EXPECT_BYTES_EQ("[(xxxx)W\r\n(a)show\r\n-600 M(bcd)R\r\n]",
                    rows_of("xxxxa\bbcd\n", 0, 0, columns(5)));
}

TEST(TerminalText, ChangeOfStyleBeforeACut) {
    const std::string text = "abcde\x1b[1mfg\n";
    const std::string whole = rows_of(text, 0, 0, columns(5));
    EXPECT_BYTES_EQ("[(abcd)W\r\n(e)show\r\n0 -1 1 Y(fg)R\r\n]", whole);
    for (std::size_t span = 1; span < text.size(); ++span)
        EXPECT_BYTES_EQ(whole, rows_of(text, span, 0, columns(5)));
}

// Random texts of sequences, overstrike, CRs and characters of every width
// in narrow rows: the same rows whole and read a byte at a time, and every
// row's string whole (a change of style taken back keeps the cut inside
// the row).
TEST(TerminalText, RandomTextsInNarrowRows) {
    static const char* const kPieces[] = {"a",
                                          "W",
                                          "i",
                                          " ",
                                          "  ",
                                          "\x1b[1m",
                                          "\x1b[0m",
                                          "\x1b[31m",
                                          "\x1b[4m",
                                          "\x1b[44m",
                                          "\x1b[7m",
                                          "\x1b[K",
                                          "\b",
                                          "_\b",
                                          "N\bN",
                                          "\r",
                                          "\n",
                                          "\xff",
                                          "\xe2\x94\x80",
                                          "\xe4\xb8\xad",
                                          "\t",
                                          "(",
                                          "\x1b]0;t\x07",
                                          "\x1b[3"};
    std::mt19937 random(20270103);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kPieces) - 1);
    for (int round = 0; round < 400; ++round) {
        std::string text;
        while (text.size() < 60) text += kPieces[pick(random)];
        SCOPED_TRACE(escape_bytes(text));
        for (int font = 1; font <= 3; ++font) {
            const std::string whole = rows_of(text, 0, 0, columns(4, 3), font);
            EXPECT_BYTES_EQ(whole, rows_of(text, 1, 0, columns(4, 3), font));
        }
    }
}

// Glyphs struck over one cell again and again: two of them stay, the first
// and the last, and the row's string does not grow.
TEST(TerminalText, OneCellStruckOverAgainAndAgain) {
    std::string text = "a";
    for (int i = 0; i < 2000; ++i) text += "\bx\by";
    EXPECT_BYTES_EQ("[(a)show\r\n-600 M(y)R\r\n]", rows_of(text + "\n"));
}

// A CR after a wrapped row goes back to the start of the row begun only.
TEST(TerminalText, CarriageReturnAfterAWrap) {
    EXPECT_BYTES_EQ("[(abcd)W\r\n(Xf)R\r\n]", rows_of("abcdef\rX\n", 0, 0, columns(5)));
}

// An OSC longer than the decoder holds is text: its ESC a "*", nothing lost.
TEST(TerminalText, StringLongerThanTheBoundIsText) {
    const std::string url(300, 'u');
    const std::string rows = rows_of("\x1b]8;;" + url + "\x1b\\x\n");
    EXPECT_EQ(0u, rows.find("[(*]8;;u"));
    EXPECT_EQ(300, std::count(rows.begin(), rows.end(), 'u'));
    // Its ESC \ begins no sequence either: ESC "\" is a final of its own.
    EXPECT_NE(std::string::npos, rows.find("ux)R\r\n]"));
}

// Rows without terminal text are as they were: the font sets' changes.
TEST(TerminalText, PlainRowsUnchanged) {
    EXPECT_BYTES_EQ("[(plain text)R\r\n]", rows_of("plain text\n"));
}

}  // namespace

// The parameter bytes that begin a control sequence, eight read at a time.
TEST(TerminalText, ParameterBytesOfAWord) {
    const struct {
        const char* bytes;  // eight of them
        std::size_t count;
    } kWords[] = {
        {"31mxxxxx", 2},      {"mxxxxxxx", 0}, {"0;1:2<=>", 8}, {"?25h\x1b[0m", 3},
        {"1 q\0\0\0\0\0", 1}, {"9/aaaaaa", 1}, {"0123456@", 7}, {"\xb1\xb1mxxxxx", 0},
    };
    for (const auto& w : kWords) {
        SCOPED_TRACE(escape_bytes(std::string(w.bytes, 8)));
        std::uint64_t word = 0;
        for (int i = 7; i >= 0; --i) word = word << 8 | static_cast<unsigned char>(w.bytes[i]);
        EXPECT_EQ(w.count, parameter_bytes(word));
    }
}

// The results remembered for a few sequences after a few styles, looked up
// in any order and more of them than the memory holds: each the same as the
// sequence read again, whatever bytes follow it.
TEST(TerminalText, RememberedSgrResultsMatchTheSequencesReadAgain) {
    static const char* const kParameters[] = {"",           "0",
                                              "1",          "2",
                                              "3",          "4",
                                              "7",          "9",
                                              "22",         "23",
                                              "24",         "27",
                                              "29",         "31",
                                              "32",         "39",
                                              "44",         "49",
                                              "97",         "107",
                                              "1;31",       "0;4",
                                              "4:3",        "?25",
                                              "38;5;9",     "48;5;17",
                                              "01;32",      "39;00",
                                              "7;94",       "38:5:28",
                                              ";1",         "00",
                                              "38;5;123",   "38;2;255;255;0",
                                              "48;2;1;2;3", "38;5;28;01",
                                              "0;38;5;200", "1;2;3;4;7;9;22"};
    SgrResults results;
    PrintStyles print_styles;
    TerminalStyle style;
    std::mt19937 random(20270103);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kParameters) - 1);
    std::uniform_int_distribution<int> any_byte(0, 255);
    for (int step = 0; step < 20000; ++step) {
        const std::string params = kParameters[pick(random)];
        SCOPED_TRACE(params);
        ASSERT_LE(params.size(), SgrResults::kLongest);
        unsigned char bytes[16];
        for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(any_byte(random));
        std::copy(params.begin(), params.end(), bytes);
        TerminalStyle expected = style;
        TerminalDecoder::apply_sgr(bytes, params.size(), expected);
        const SgrResults::Result& result = results.of(bytes, params.size(), style, print_styles);
        ASSERT_EQ(expected, result.style);
        ASSERT_EQ(print_style(expected), result.print);
        style = result.style;
    }
}
