// Runs the built program for structured jobs (/D, /H, M=, /Z) and checks
// the bytes of the jobs it writes: the DSC comments, the setup, the rows
// and where the sheets break.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/byte_strings.h"
#include "tests/support/console_texts.h"
#include "tests/support/program_folder.h"

namespace {

// A prolog whose first line the structured job drops.
const std::string kProlog = "%!PS\r\n/p 1 def\r\n";
// The input's last change, 2025-12-25 12:00 UTC, and the job's time zone.
constexpr std::time_t kInputTime = 1766664000;
const std::string kInputDate = "2025-12-25 12:00";

std::string lines(const std::vector<std::string>& each) {
    std::string text;
    for (const std::string& line : each) text += line + "\r\n";
    return text;
}

// Where the rows go on A4 in 12-point Courier: 80 columns narrowed to the
// paper, the first baseline below the top margin by Courier's tallest
// glyph, or by the font sets' with /U.
const std::string kA4Sheet = "0 18.36 576.64 814 12.00 12.00 0.9692 9.3047 0 Sheet";
// The header takes the first two rows.
const std::string kA4HeaderSheet = "0 18.36 576.64 814 12.00 12.00 0.9692 9.3047 2 Sheet";
const std::string kA4SetsSheet = "0 18.36 576.64 812.908 12.00 12.00 0.9692 9.3047 0 Sheet";

// What a job holds around its pages.
struct JobFrame {
    std::string title = "in.txt";
    std::string date = kInputDate;
    std::string pages = "(atend)";  // or the number
    std::string media = "a4 595 842";
    bool landscape = false;
    std::vector<std::string> setup = {"595 842 DInit", "Norm", "1FONT", kA4Sheet};
};

std::string job(const JobFrame& frame, const std::vector<std::string>& pages,
                std::size_t page_count) {
    const std::string size = frame.media.substr(frame.media.find(' ') + 1);
    std::string text = lines(
        {"%!PS-Adobe-3.0", std::string("%%Creator: vantrel ") + VANTREL_VERSION,
         "%%Title: " + frame.title, "%%CreationDate: " + frame.date, "%%Pages: " + frame.pages,
         "%%DocumentMedia: " + frame.media + " 0 () ()",
         frame.landscape ? "%%Orientation: Landscape" : "%%Orientation: Portrait", "%%EndComments",
         "%%BeginProlog", "/p 1 def", "%%EndProlog", "%%BeginSetup", "DBegin",
         "%%BeginFeature: *PageSize " + frame.media.substr(0, frame.media.find(' ')),
         "<< /PageSize [" + size +
             "] >> userdict /CUPSsetpagedevice known { CUPSsetpagedevice } { "
             "setpagedevice } ifelse",
         "%%EndFeature"});
    text +=
        lines(frame.setup) + lines({"%%EndSetup"}) + lines(pages) + lines({"%%Trailer", "DEnd"});
    if (frame.pages == "(atend)") text += lines({"%%Pages: " + std::to_string(page_count)});
    return text + lines({"%%EOF"});
}

// The pages of a job: each a list of rows between BP and EP.
std::vector<std::string> pages_of(const std::vector<std::vector<std::string>>& sheets,
                                  const std::string& header = "") {
    std::vector<std::string> out;
    for (std::size_t k = 1; k <= sheets.size(); ++k) {
        const std::string n = std::to_string(k);
        out.push_back("%%Page: " + n + " " + n);
        out.push_back(header.empty()
                          ? "BP"
                          : header + "(Page " + n + " of " + std::to_string(sheets.size()) + ")HP");
        for (const std::string& row : sheets[k - 1]) out.push_back(row);
        out.push_back("EP");
    }
    return out;
}

std::vector<std::string> numbered_rows(int from, int to) {
    std::vector<std::string> rows;
    // Not "(" + ...: g++ 12 at -O3 warns of an overlapping memcpy in that
    // operator+ (-Wrestrict), which it cannot do.
    for (int i = from; i <= to; ++i)
        rows.push_back(std::string("(").append(std::to_string(i)) + ")R");
    return rows;
}

std::string numbered_lines(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) text += std::to_string(i) + "\r\n";
    return text;
}

class Structured : public testing::Test, public ProgramFolder {
   protected:
    void SetUp() override {
        write_file(prolog(), kProlog);
        setenv("TZ", "UTC", 1);
        setenv("PAPERSIZE", "a4", 1);
        unsetenv("PAPERCONF");
    }

    void write_input(const std::string& bytes, const std::string& name = "in.txt") const {
        write_file(work(name), bytes);
        const struct timespec times[2] = {{kInputTime, 0}, {kInputTime, 0}};
        ASSERT_EQ(0, utimensat(AT_FDCWD, work(name).c_str(), times, 0));
    }

    // Converts `input` with `options` and checks that the job is `expected`.
    void expect_job(const std::vector<std::string>& options, const std::string& input,
                    const std::string& expected) const {
        write_input(input);
        std::vector<std::string> args = {"in.txt", "out.ps"};
        args.insert(args.end(), options.begin(), options.end());
        const Outcome outcome = run(args);
        EXPECT_EQ(0, outcome.status);
        EXPECT_BYTES_EQ(console_written("out.ps"), outcome.out);
        EXPECT_BYTES_EQ(expected, read_file(work("out.ps")));
    }
};

TEST_F(Structured, DocumentShapeOfASmallJob) {
    expect_job({"/D"}, "AB(C)\r\n\tx\\y\r\n",
               job({}, pages_of({{"(AB\\(C\\))R", "(   x\\\\y)R"}}), 1));
}

// Where rows and sheets end, with A4's 80 columns of Courier and 48 000
// units across: a Helvetica "i" is 222 units, so 216 fill a row and 213
// leave room for the mark.
TEST_F(Structured, RowsAndSheetBreaks) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::string input;
        std::vector<std::vector<std::string>> sheets;
        std::vector<std::string> setup = {"595 842 DInit", "Norm", "1FONT", kA4Sheet};
    };
    const std::string x79(79, 'x');
    const std::string i213(213, 'i');
    const Case cases[] = {
        {"a sheet takes L= rows",
         {"L=10"},
         numbered_lines(1, 25),
         {numbered_rows(1, 10), numbered_rows(11, 20), numbered_rows(21, 25)}},
        {"without L= as many rows as fit",
         {},
         numbered_lines(1, 68),
         {numbered_rows(1, 67), numbered_rows(68, 68)}},
        {"a full row is no wrapped one",
         {},
         std::string(80, 'x') + "\n",
         {{"(" + std::string(80, 'x') + ")R"}}},
        {"a longer line wraps before the mark's column",
         {},
         std::string(81, 'x'),
         {{"(" + x79 + ")W", "(xx)R"}}},
        {"wrapped rows count as rows",
         {"L=10"},
         numbered_lines(1, 9) + std::string(81, 'x') + "\n",
         {[&] {
              std::vector<std::string> rows = numbered_rows(1, 9);
              rows.push_back("(" + x79 + ")W");
              return rows;
          }(),
          {"(xx)R"}}},
        {"proportional widths",
         {"F=2"},
         std::string(216, 'i') + "\n" + std::string(217, 'i'),
         {{"(" + std::string(216, 'i') + ")R", "(" + i213 + ")W", "(iiii)R"}},
         {"595 842 DInit", "Norm", "2FONT",
          "0 18.84 576.16 814.66 12.00 12.00 0.9676 9.2887 0 Sheet"}},
        {"escapes are one character",
         {},
         std::string(79, '(') + "((\n",
         {{"(" +
               [] {
                   std::string s;
                   for (int i = 0; i < 79; ++i) s += "\\(";
                   return s;
               }() +
               ")W",
           "(\\(\\()R"}}},
        {"a form feed ends the sheet and splits its line",
         {},
         "a\fb\n\fc",
         {{"(a)R"}, {"(b)R"}, {"(c)R"}}},
        {"form feeds on an ended sheet add none",
         {"L=10"},
         numbered_lines(1, 10) + "\f\f11\n\f",
         {numbered_rows(1, 10), numbered_rows(11, 11)}},
        {"an empty line after a form feed is a row", {}, "a\f\n", {{"(a)R"}, {"()R"}}},
        {"stars for control bytes and an ESC that begins no sequence; 0x1A ends the text",
         {},
         "a\x01\x1b\xe9\x02"
         "b\x1a"
         "c\n",
         {{"(a****b)R"}}},
        {"terminal text: a colour carried onto the next sheet, bold overstrike, a progress "
         "line, a hyperlink",
         {},
         "\x1b[31mred\n\x1b]8;;http://e.org/\x1b\\N\bNo\x1b]8;;\x1b\\\n\f10%\r100%\n",
         {{"13434880 -1 0 Y(red)R", "13434880 -1 1 Y(N)show", "13434880 -1 0 Y(o)R"},
          {"13434880 -1 0 Y(100%)R"}}},
        {"terminal text in the font sets: a style and a set changed together",
         {"/U"},
         "a\x1b[1m\xd0\x96\n",
         {{"(a)show", "U3 0 -1 1 Y(\\226)R"}},
         {"595 842 DInit", "Norm", "1FONT", kA4SetsSheet}},
        {"/Z: 0x1A is a control byte",
         {"/Z"},
         "a\x1a"
         "b\r\n\x1a",
         {{"(a*b)R", "(*)R"}}},
        {"/U: code page 1252 escapes, composed letters, a wide box in the sign set",
         {"/U"},
         "\xEF\xBB\xBF"
         "caf\xC3\xA9 e\xCC\x81 \xE2\x82\xAC \xE4\xB8\x80\n",
         {{"(caf\\351 \\351 \\200 )show", "U5(\\201\\202)R"}},
         {"595 842 DInit", "Norm", "1FONT", kA4SetsSheet}},
        {"/U: the font set changes inside a row and goes on in the row after a cut; a page "
         "starts in the family's own font",
         {"/U", "P=24"},
         "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85\n"
         // 42 Cyrillic letters and blanks: the row of 40 is cut after 39.
         "\xD0\xA1\xD1\x8A\xD0\xB5\xD1\x88\xD1\x8C \xD0\xB6\xD0\xB5 "
         "\xD0\xB5\xD1\x89\xD1\x91 \xD1\x8D\xD1\x82\xD0\xB8\xD1\x85 "
         "\xD0\xBC\xD1\x8F\xD0\xB3\xD0\xBA\xD0\xB8\xD1\x85 "
         "\xD1\x84\xD1\x80\xD0\xB0\xD0\xBD\xD1\x86\xD1\x83\xD0\xB7\xD1\x81\xD0\xBA"
         "\xD0\xB8\xD1\x85 \xD0\xB1\xD1\x83\xD0\xBB\xD0\xBE\xD0\xBA\n"
         "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\xAC\xE2\x94\x90 \xE2\x9C\x93 \xE2\x84\x96\n"
         "\xD0\xB6\f\xD0\xB6\n",
         {{"(Za)show", "U1(\\374)show", "U0(\\363)show", "U1(\\302\\207 g\\231\\333l\\205)R",
           "()show",
           // One row of text, over three lines of source.
           // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
           "U3(\\241\\312\\265\\310\\314 \\266\\265 \\265\\311\\321 "
           "\\315\\302\\270\\305 \\274\\317\\263\\272\\270\\305 "
           "\\304\\300\\260\\275\\306\\303\\267\\301\\272\\270\\305 \\261\\303)W",
           "(\\273\\276\\272)R", "()show", "U4(\\214\\200\\254\\220 )show", "U5(\\226 \\230)R",
           "()show", "U3(\\266)R"},
          {"()show", "U3(\\266)R"}},
         {"595 842 DInit", "Norm", "1FONT", "/CurPoint 24.00 def", "NewFont",
          "0 18.72 576.28 801.916 24.00 24.00 0.968 18.5853 0 Sheet"}},
        {"/U: Helvetica measures the letters of a set by their own widths",
         {"/U", "F=2"},
         // 217 of "l with stroke", 222 units wide as "i" is.
         [] {
             std::string text;
             for (int i = 0; i < 217; ++i) text += "\xC5\x82";
             return text;
         }(),
         {{"()show",
           "U1(" +
               [] {
                   std::string s;
                   for (int i = 0; i < 213; ++i) s += "\\302";
                   return s;
               }() +
               ")W",
           "(\\302\\302\\302\\302)R"}},
         {"595 842 DInit", "Norm", "2FONT",
          "0 18.84 576.16 812.464 12.00 12.00 0.9676 9.2887 0 Sheet"}},
        {"/U: a row is never cut between the halves of a wide character's box",
         {"/U"},
         std::string(78, 'x') + "\xE4\xB8\x80y\n",
         {{"(" + std::string(78, 'x') + ")W", "()show", "U5(\\201\\202y)R"}},
         {"595 842 DInit", "Norm", "1FONT", kA4SetsSheet}},
        {"/T tab stops count the line's characters",
         {"/T", "T=4"},
         "a\tb\r\nab\tc\n",
         {{"(a   b)R", "(ab  c)R"}}},
        {"landscape",
         {"/L", "L=10"},
         std::string(111, 'x') + "\n" + std::string(112, 'x'),
         {{"(" + std::string(111, 'x') + ")R", "(" + std::string(110, 'x') + ")W", "(xx)R"}},
         {"595 842 DInit", "Norm", "1FONT", "1 18.36 823.64 567 12.00 12.00 1 9.6 0 Sheet"}},
        {"compressed",
         {"/C"},
         std::string(133, 'x') + "\n",
         {{"(" + std::string(131, 'x') + ")W", "(xx)R"}},
         {"595 842 DInit", "Cmp+", "1FONT", "0 18.36 576.64 814 12.00 12.00 0.5833 9.6 0 Sheet"}},
        {"point size",
         {"P=24"},
         std::string(41, 'x') + "\n",
         {{"(" + std::string(39, 'x') + ")W", "(xx)R"}},
         {"595 842 DInit", "Norm", "1FONT", "/CurPoint 24.00 def", "NewFont",
          "0 18.72 576.28 804.1 24.00 24.00 0.968 18.5853 0 Sheet"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JobFrame frame;
        frame.setup = c.setup;
        frame.landscape = c.what == std::string("landscape");
        std::vector<std::string> options = {"/D"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        expect_job(options, c.input, job(frame, pages_of(c.sheets), c.sheets.size()));
    }
}

// C= puts columns side by side, each of the rows a sheet takes, filled
// left to right: NC opens the next. /N gives the first row of each line of
// the text its number, "n N" before the row's string; N= only every n-th.
// Lines are counted by their line ends: a form feed is none.
TEST_F(Structured, ColumnsAndLineNumbers) {
    // 80 characters a column, in the size that fits two across A4.
    const std::vector<std::string> two = {"595 842 DInit", "Norm", "1FONT",
                                          "0 18.1689 576.8311 819.2553 5.63 5.63 1 9.311 0 Sheet",
                                          "288.3311 0 0 270.3311 Columns"};
    // 12 points narrowed so that the numbers and 80 characters fit.
    const std::vector<std::string> numbers = {
        "595 842 DInit", "Norm", "1FONT", "0 18.36 576.64 814 12.00 12.00 0.8912 8.5555 0 Sheet",
        "0 38.4998 44.9165 558.28 Columns"};
    const std::vector<std::string> two_numbered = {
        "595 842 DInit", "Norm", "1FONT", "0 18.1551 576.8449 819.6348 5.17 5.17 1 9.3115 0 Sheet",
        "288.3449 18.612 21.714 270.3449 Columns"};
    const auto with_numbers = [](std::vector<std::string> rows, int first, int step = 1) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            if ((first + static_cast<int>(i)) % step == 0)
                rows[i] = std::to_string(first + static_cast<int>(i)) + " N" + rows[i];
        return rows;
    };
    const auto joined = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::string input;
        std::vector<std::vector<std::string>> sheets;
        std::vector<std::string> setup;
    };
    const std::string x79(79, 'x');
    const std::string x80(80, 'x');
    const Case cases[] = {
        {"C=1 is the one column of /D",
         {"C=1"},
         "a\n",
         {{"(a)R"}},
         {"595 842 DInit", "Norm", "1FONT", kA4Sheet}},
        {"columns of L= rows, left to right",
         {"C=2", "L=10"},
         numbered_lines(1, 25),
         {joined(joined(numbered_rows(1, 10), {"NC"}), numbered_rows(11, 20)),
          numbered_rows(21, 25)},
         two},
        {"80 characters fill a column's row",
         {"C=2"},
         x80 + "\n" + x80 + "x\n",
         {{"(" + x80 + ")R", "(" + x79 + ")W", "(xx)R"}},
         two},
        {"a form feed ends the column, and on the last column the sheet",
         {"C=2", "L=10"},
         "a\fb\fc\n",
         {{"(a)R", "NC", "(b)R"}, {"(c)R"}},
         two},
        {"form feeds after a full column add none",
         {"C=2", "L=10"},
         numbered_lines(1, 10) + "\f\f11\n",
         {joined(numbered_rows(1, 10), {"NC", "(11)R"})},
         two},
        {"a number for the first row of a line, none for its wrapped rows",
         {"/N"},
         std::string(81, 'x') + "\nab\n" + x80 + "\n",
         {{"1 N(" + x79 + ")W", "(xx)R", "2 N(ab)R", "3 N(" + x80 + ")R"}},
         numbers},
        {"N=5: lines 5, 10 and on",
         {"N=5"},
         numbered_lines(1, 11),
         {with_numbers(numbered_rows(1, 11), 1, 5)},
         numbers},
        {"a form feed is no line end: the rows after it go on with its line",
         {"/N"},
         "a\fb\nc\n\f\nd\n",
         {{"1 N(a)R"}, {"(b)R", "2 N(c)R"}, {"3 N()R", "4 N(d)R"}},
         numbers},
        {"each column has its numbers",
         {"C=2", "/N", "L=10"},
         numbered_lines(1, 12),
         {joined(joined(with_numbers(numbered_rows(1, 10), 1), {"NC"}),
                 with_numbers(numbered_rows(11, 12), 11))},
         two_numbered},
        {"/U: the number before the string that changes the set",
         {"/N", "/U"},
         "\xD0\xB6\n",
         {{"1 N()show", "U3(\\266)R"}},
         {"595 842 DInit", "Norm", "1FONT",
          "0 18.36 576.64 812.908 12.00 12.00 0.8912 8.5555 0 Sheet",
          "0 38.4998 44.9165 558.28 Columns"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JobFrame frame;
        frame.setup = c.setup;
        expect_job(c.options, c.input, job(frame, pages_of(c.sheets), c.sheets.size()));
    }
}

// With /H one header spans the sheet's columns, as large as above one
// column of 12 points, and "Page k of N" counts sheets.
TEST_F(Structured, HeaderOverColumns) {
    JobFrame frame;
    frame.pages = "2";
    frame.setup = {"595 842 DInit", "Norm", "1FONT",
                   "0 18.1689 576.8311 816.2184 5.63 5.63 1 9.311 4 Sheet",
                   "288.3311 0 0 270.3311 Columns"};
    std::vector<std::string> first = numbered_rows(1, 10);
    first.push_back("NC");
    for (const std::string& row : numbered_rows(11, 20)) first.push_back(row);
    expect_job(
        {"C=2", "/H", "L=10"}, numbered_lines(1, 25),
        job(frame, pages_of({first, numbered_rows(21, 25)}, "(in.txt)(" + kInputDate + ")"), 2));
}

// /Z works in the classic job too: its 0x1A is a "*" and the text goes on.
TEST_F(Structured, ClassicJobWithControlZ) {
    write_input(
        "a\x1a"
        "b\r\n");
    ASSERT_EQ(0, run({"in.txt", "out.ps", "/z"}).status);
    EXPECT_BYTES_EQ(
        "%!PS\r\n/p 1 def\r\n/tlxoff 18 def \r\nInit\r\nNorm\r\n1FONT\r\n"
        "(a*b)show\r\nCRLF\r\n()show\r\nFF \r\n\x04",
        read_file(work("out.ps")));
}

// A text without a row, empty or of form feeds only, is one blank sheet:
// a job without a page stops a spooler ("No pages were found").
TEST_F(Structured, ATextWithoutRowsIsOneBlankSheet) {
    for (const std::string text : {"", "\f", "\f\f\f", "\x1a"}) {
        SCOPED_TRACE(escape_bytes(text));
        expect_job({"/D"}, text, job({}, pages_of({{}}), 1));
        JobFrame frame;
        frame.pages = "1";
        frame.setup.back() = kA4HeaderSheet;
        expect_job({"/H"}, text, job(frame, pages_of({{}}, "(in.txt)(" + kInputDate + ")"), 1));
    }
}

// M= by libpaper's names in any case, or by size; without it the
// system's paper; M= alone makes a structured job.
TEST_F(Structured, Papers) {
    struct Case {
        std::vector<std::string> options;
        std::string media;
        std::string sheet;
        const char* papersize = "a4";
    };
    const std::string letter = "0 18.36 593.64 764 12.00 12.00 0.9987 9.588 0 Sheet";
    const Case cases[] = {
        {{"M=Letter"}, "letter 612 792", letter},
        {{"m=LEGAL"}, "legal 612 1008", "0 18.36 593.64 980 12.00 12.00 0.9987 9.588 0 Sheet"},
        {{"M=a3", "/D"}, "a3 842 1191", "0 18.36 823.64 1163 12.00 12.00 1 9.6 0 Sheet"},
        {{"M=A5"}, "a5 420 595", "0 18.36 401.64 567 12.00 12.00 0.6654 6.388 0 Sheet"},
        {{"M=b5"}, "b5 499 709", "0 18.36 480.64 681 12.00 12.00 0.8026 7.7047 0 Sheet"},
        {{"M=Executive"},
         "executive 522 756",
         "0 18.36 503.64 728 12.00 12.00 0.8425 8.088 0 Sheet"},
        {{"M=tabloid"}, "tabloid 792 1224", "0 18.36 773.64 1196 12.00 12.00 1 9.6 0 Sheet"},
        {{"M=612x792"}, "612x792 612 792", letter},
        {{"M=842X595"}, "595x842 595 842", kA4Sheet},
        {{"/D"}, "letter 612 792", letter, "letter"},
        {{"/D", "M=A4"}, "a4 595 842", kA4Sheet, "letter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options[0] + " with PAPERSIZE=" + c.papersize);
        setenv("PAPERSIZE", c.papersize, 1);
        JobFrame frame;
        frame.media = c.media;
        const std::string size = c.media.substr(c.media.find(' ') + 1);
        frame.setup = {size + " DInit", "Norm", "1FONT", c.sheet};
        expect_job(c.options, "a\n", job(frame, pages_of({{"(a)R"}}), 1));
    }
}

// A paper that libpaper does not know, from M= or from the system, is
// refused before any file is touched; the classic job asks for none.
TEST_F(Structured, UnknownPaperIsRefusedBeforeAnyFileIsTouched) {
    write_input("a\n");
    write_file(work("out.ps"), "old job");
    struct Case {
        std::vector<std::string> args;
        const char* papersize;
        std::string name;
    };
    const Case cases[] = {
        {{"in.txt", "out.ps", "M=A9x"}, "a4", "A9x"},
        {{"in.txt", "out.ps", "M=71x800"}, "a4", "71x800"},
        {{"in.txt", "out.ps", "M="}, "a4", ""},
        {{"in.txt", "out.ps", "/D"}, "bogus", "bogus"},
        {{"in.txt", "new.ps", "/H"}, "bogus", "bogus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        setenv("PAPERSIZE", c.papersize, 1);
        const Outcome outcome = run(c.args);
        EXPECT_EQ(1, outcome.status);
        EXPECT_BYTES_EQ("\r\nUnknown paper " + c.name + "\r\n", outcome.out);
        EXPECT_BYTES_EQ("old job", read_file(work("out.ps")));
        EXPECT_FALSE(file_exists(work("new.ps")));
    }
    setenv("PAPERSIZE", "bogus", 1);
    EXPECT_EQ(0, run({"in.txt", "out.ps"}).status);
}

// The system's paper file (PAPERCONF, else /etc/papersize) is read only
// when it is a regular file of at most 64 KiB: /dev/zero would grow
// libpaper's one word until the run dies, a FIFO would hold it for ever.
// Such a file refuses a structured job before any file is touched; a
// job that reads no paper file (PAPERSIZE set, M=, the classic job)
// never looks at it.
TEST_F(Structured, PaperFileThatIsNoSmallRegularFileIsRefused) {
    write_input("a\n");
    write_file(work("out.ps"), "old job");
    ASSERT_EQ(0, mkfifo(work("fifo").c_str(), 0600));
    ASSERT_EQ(0, mkdir(work("folder").c_str(), 0700));
    const std::string edge = "a5" + std::string(65534, ' ');
    write_file(work("edge"), edge);
    write_file(work("large"), edge + " ");
    unsetenv("PAPERSIZE");
    RunOptions options;
    options.time_limit = 20;  // a run that waits on the FIFO fails instead of hanging
    for (const std::string& file :
         {std::string("/dev/zero"), work("fifo"), work("folder"), work("large")}) {
        SCOPED_TRACE(file);
        setenv("PAPERCONF", file.c_str(), 1);
        for (const char* output : {"out.ps", "new.ps"}) {
            const Outcome outcome = run({"in.txt", output, "/D"}, options);
            EXPECT_EQ(1, outcome.status);
            EXPECT_BYTES_EQ(
                "\r\nPaper file " + file + " must be a regular file of at most 65536 bytes\r\n",
                outcome.out);
        }
        EXPECT_BYTES_EQ("old job", read_file(work("out.ps")));
        EXPECT_FALSE(file_exists(work("new.ps")));
    }
    const struct {
        const char* paperconf;
        const char* papersize;  // null: not set
        std::vector<std::string> options;
        const char* media;  // null: the classic job
    } taken[] = {
        {"edge", nullptr, {"/D"}, "a5 420 595"},
        {"/dev/zero", "letter", {"/D"}, "letter 612 792"},
        {"/dev/zero", nullptr, {"M=A4"}, "a4 595 842"},
        {"fifo", nullptr, {"M=A4"}, "a4 595 842"},
        {"/dev/zero", nullptr, {"/C"}, nullptr},
    };
    for (const auto& c : taken) {
        SCOPED_TRACE(std::string(c.paperconf) + " " + c.options[0]);
        setenv("PAPERCONF", c.paperconf[0] == '/' ? c.paperconf : work(c.paperconf).c_str(), 1);
        if (c.papersize != nullptr)
            setenv("PAPERSIZE", c.papersize, 1);
        else
            unsetenv("PAPERSIZE");
        std::vector<std::string> args = {"in.txt", "out.ps"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome outcome = run(args, options);
        EXPECT_EQ(0, outcome.status);
        EXPECT_BYTES_EQ(console_written("out.ps"), outcome.out);
        const std::string out = read_file(work("out.ps"));
        if (c.media == nullptr)
            EXPECT_EQ(std::string::npos, out.find("%%DocumentMedia"));
        else
            EXPECT_NE(std::string::npos,
                      out.find(std::string("%%DocumentMedia: ") + c.media + " 0 () ()\r\n"));
    }
    unsetenv("PAPERCONF");
}

// /H: the title, the date of the input's last change and "Page k of N"
// on every sheet, two rows above the text; H= gives the title.
TEST_F(Structured, HeaderOnEverySheet) {
    struct Case {
        std::vector<std::string> options;
        std::string title_comment;
        std::string title_string;
    };
    const Case cases[] = {
        {{"/H", "L=10"}, "in.txt", "(in.txt)"},
        {{"/h", "L=10"}, "in.txt", "(in.txt)"},
        {{"H=Notes (draft)", "L=10"}, "Notes (draft)", "(Notes \\(draft\\))"},
        // One "?" a character in the comment; the title by the body's rules
        // for UTF-8 text, in the font sets where it needs them.
        {{"H=caf\xC3\xA9\tx", "L=10"}, "caf??x", "(caf\\351 x)"},
        {{"H=\xC5\x81\xC3\xB3"
          "d\xC5\xBA",
          "L=10"},
         "??d?",
         "[1 (\\301) 0 (\\363d) 1 (\\372)]"},
        {{"H=\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1 "
          "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0",
          "L=10", "/U"},
         "????? ??????",
         "[2 (\\215\\264\\252\\271\\255 ) 3 (\\234\\276\\301\\272\\262\\260)]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options[0]);
        JobFrame frame;
        frame.title = c.title_comment;
        frame.pages = "3";
        // The font sets reach higher: the first row starts lower with /U.
        const bool sets = c.options.back() == "/U";
        frame.setup.back() =
            sets ? "0 18.36 576.64 812.908 12.00 12.00 0.9692 9.3047 2 Sheet" : kA4HeaderSheet;
        const std::string header = c.title_string + "(" + kInputDate + ")";
        expect_job(
            c.options, numbered_lines(1, 25),
            job(frame,
                pages_of({numbered_rows(1, 10), numbered_rows(11, 20), numbered_rows(21, 25)},
                         header),
                3));
    }
    // Without L= the header's two rows come off what fits: 67 on A4.
    JobFrame frame;
    frame.pages = "2";
    frame.setup.back() = kA4HeaderSheet;
    expect_job(
        {"/H"}, numbered_lines(1, 66),
        job(frame,
            pages_of({numbered_rows(1, 65), numbered_rows(66, 66)}, "(in.txt)(" + kInputDate + ")"),
            2));
}

// A title longer than a DSC line or a header can take is cut.
TEST_F(Structured, LongTitleIsCut) {
    const std::string title(300, 'T');
    JobFrame frame;
    frame.title = std::string(200, 'T');
    frame.pages = "1";
    frame.setup.back() = kA4HeaderSheet;
    expect_job(
        {"H=" + title}, "a\n",
        job(frame, pages_of({{"(a)R"}}, "(" + std::string(200, 'T') + ")(" + kInputDate + ")"), 1));
}

// Standard input that is a regular file is read again from where the
// shell left it, and dated by the file.
TEST_F(Structured, HeaderOfStandardInputFromAFile) {
    write_input("skip\n" + numbered_lines(1, 12));
    const int fd = open(work("in.txt").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(5, lseek(fd, 5, SEEK_SET));
    RunOptions options;
    options.stdin_fd = fd;
    const Outcome outcome = run({"-", "out.ps", "/H", "L=10"}, options);
    close(fd);
    EXPECT_EQ(0, outcome.status);
    JobFrame frame;
    frame.title = "standard input";
    frame.pages = "2";
    frame.setup.back() = kA4HeaderSheet;
    EXPECT_BYTES_EQ(job(frame,
                        pages_of({numbered_rows(1, 10), numbered_rows(11, 12)},
                                 "(standard input)(" + kInputDate + ")"),
                        2),
                    read_file(work("out.ps")));
}

// Standard input with /H is kept in a temporary file for the second
// pass: the title is "standard input" and the date now.
TEST_F(Structured, HeaderOfStandardInputFromAPipe) {
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    const std::string text = numbered_lines(1, 25);
    ASSERT_EQ(static_cast<ssize_t>(text.size()), write(fds[1], text.data(), text.size()));
    close(fds[1]);
    RunOptions options;
    options.stdin_fd = fds[0];
    // The spool is made unlinked in $TMPDIR: nothing is left there.
    const std::string spool_dir = work("tmp");
    std::filesystem::create_directory(spool_dir);
    setenv("TMPDIR", spool_dir.c_str(), 1);
    const std::time_t before = std::time(nullptr);
    const Outcome outcome = run({"-", "out.ps", "/H", "L=10"}, options);
    unsetenv("TMPDIR");
    close(fds[0]);
    EXPECT_EQ(0, outcome.status);
    EXPECT_TRUE(std::filesystem::is_empty(spool_dir));
    const std::string written = read_file(work("out.ps"));
    const std::string label = "%%CreationDate: ";
    const std::size_t at = written.find(label);
    ASSERT_NE(std::string::npos, at);
    const std::string date = written.substr(at + label.size(), kInputDate.size());
    // "YYYY-MM-DD HH:MM", digits where the example has them.
    for (std::size_t i = 0; i < kInputDate.size(); ++i)
        EXPECT_EQ(std::isdigit(static_cast<unsigned char>(kInputDate[i])) != 0,
                  std::isdigit(static_cast<unsigned char>(date[i])) != 0)
            << date;
    char now[32];
    struct tm utc {};
    ASSERT_NE(nullptr, gmtime_r(&before, &utc));
    ASSERT_NE(0u, std::strftime(now, sizeof now, "%Y-%m-%d %H:%M", &utc));
    // The minute may turn between the clock read here and the program's.
    EXPECT_LE(std::string(now), date);
    JobFrame frame;
    frame.title = "standard input";
    frame.date = date;
    frame.pages = "3";
    frame.setup.back() = kA4HeaderSheet;
    EXPECT_BYTES_EQ(
        job(frame,
            pages_of({numbered_rows(1, 10), numbered_rows(11, 20), numbered_rows(21, 25)},
                     "(standard input)(" + frame.date + ")"),
            3),
        written);
}

}  // namespace
