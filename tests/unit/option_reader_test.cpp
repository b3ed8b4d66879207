/*
 * Each test builds command lines, hands them to read_options and compares the refusal and the
 * settings that come back with the row of a table. CommandLine makes the argument list, and
 * expect_outcome does the comparing for tests whose rows are an OptionCase; the tests of layout,
 * paper, listing and environment options loop over rows of their own. After an expected refusal
 * the settings are not looked at. The tests that compare a paper's name set PAPERSIZE first,
 * because it is state of the whole process and decides the paper where no M= does.
 */
#include "options/option_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

// Names a refusal in a failure message; found by lookup from Refusal.
void PrintTo(Refusal refusal, std::ostream* os) {
    // Indexed by the enumerator's integer value, so the names must stand in the order in which
    // Refusal declares its values. A value added to Refusal needs its name at the same place here,
    // or a failure prints a wrong name or reads past the array. The function stays outside the
    // unnamed namespace, where lookup by the argument's type would not find it.
    static const char* const kNames[] = {
        "none",           "tab",     "font",         "point_size",   "page_length",
        "unknown_option", "paper",   "column_width", "line_spacing", "margins",
        "paper_file",     "columns", "number_every"};
    *os << kNames[static_cast<int>(refusal)];
}

namespace {

// A command line as the program gets it: its path, two names, the options.
class CommandLine {
   public:
    // Takes the whole argument vector, the program's path included, so that a test can also pass
    // odd file names or no arguments at all. Only the pointers are kept; the strings are literals
    // and outlive the object.
    explicit CommandLine(std::vector<const char*> args) : args_(std::move(args)) {}
    // Puts the three arguments that are no options in front, so the options start at index 3:
    // {"T=5"} becomes /usr/bin/vantrel in.txt out.ps T=5.
    static CommandLine with_options(const std::vector<const char*>& options) {
        std::vector<const char*> args = {"/usr/bin/vantrel", "in.txt", "out.ps"};
        args.insert(args.end(), options.begin(), options.end());
        return CommandLine(args);
    }
    ArgumentList list() const { return args_; }
    // The arguments joined for SCOPED_TRACE, so that a failure names the row it came from.
    std::string text() const {
        std::string joined;
        for (const char* arg : args_) joined += std::string(" ") + arg;
        return joined;
    }

   private:
    std::vector<const char*> args_;
};

// What a command line should give: a refusal, or these settings.
struct OptionCase {
    // The defaults of the fields below are the settings of a run without options, so a row names
    // only what its options change. Designated initializers must keep the order of these
    // declarations.
    std::vector<const char*> options = {};
    Refusal refusal = Refusal::none;
    // The number of blanks that a tab becomes, not the blanks themselves.
    std::size_t tab = 3;
    int font = 1;
    float point_size = 0.0f;
    // The default for portrait; rows with /L and no length of their own expect 45.
    int page_length = 63;
    bool landscape = false;
    bool compressed = false;
    bool utf8 = false;
    // 0 stands for a run without /T.
    int tab_stop_width = 0;
};

// Reads one command line and compares the outcome with its row. The ASSERT leaves only this
// function, so the caller's loop still goes on to the next row.
void expect_outcome(const OptionCase& c, const CommandLine& line) {
    SCOPED_TRACE(line.text());
    const OptionsResult result = read_options(line.list());
    ASSERT_EQ(c.refusal, result.refusal);
    // Holds for accepted and refused rows alike: a known option with a bad value is reported by
    // its refusal, and only an argument that is no option is named here.
    EXPECT_EQ(nullptr, result.unknown_option);
    if (c.refusal != Refusal::none) return;
    const JobSettings& s = result.settings;
    EXPECT_EQ(std::string(c.tab, ' '), s.tab_fill);
    EXPECT_EQ(c.font, s.font_number);
    // Compared exactly, without a tolerance: the row's float literal and the parsed text must
    // round to the same float.
    EXPECT_EQ(c.point_size, s.point_size);
    EXPECT_EQ(c.page_length, s.page_length);
    EXPECT_EQ(c.landscape, s.landscape);
    EXPECT_EQ(c.compressed, s.compressed);
    EXPECT_EQ(c.utf8, s.utf8);
    EXPECT_EQ(c.tab_stop_width, s.tab_stop_width);
}

// The letter counts in either case, and what follows it is ignored: /CL is /C and does not turn
// the sheet. The slash decides between the two kinds of option: /L=5 is the landscape switch and
// sets no length, while L=/L is a length without a number and leaves both defaults.
TEST(ReadOptions, SwitchesAndTheirDefaults) {
    const OptionCase cases[] = {
        {.options = {}},
        {.options = {"/C"}, .compressed = true},
        {.options = {"/c"}, .compressed = true},
        {.options = {"/Compressed"}, .compressed = true},
        {.options = {"/CL"}, .compressed = true},
        {.options = {"/l"}, .page_length = 45, .landscape = true},
        {.options = {"/Landscape", "/C"}, .page_length = 45, .landscape = true, .compressed = true},
        {.options = {"/L=5"}, .page_length = 45, .landscape = true},
        {.options = {"L=/L"}},
        {.options = {"/U"}, .utf8 = true},
        {.options = {"/utf-8", "/C"}, .compressed = true, .utf8 = true},
        {.options = {"/T"}, .tab_stop_width = 8},
        {.options = {"/tabs"}, .tab_stop_width = 8},
        {.options = {"/u", "/t"}, .utf8 = true, .tab_stop_width = 8},
    };
    for (const OptionCase& c : cases) expect_outcome(c, CommandLine::with_options(c.options));
}

// The range is 3 to 10, and 0 or no number gives the default of 3. Reading stops at the first
// character that does not belong to a whole number, so 4x and 4.5 both give 4. Blanks, tabs and a
// plus sign before the number are skipped, but a line feed is not, so "T=\n6" falls back to the
// default.
TEST(ReadOptions, TabWidth) {
    // 65539 is 65536 + 3 and -65533 is -65536 + 3: cut to 16 bits both would pass as 3, so the
    // range has to be checked on the full value. With T= given twice only the first is judged: T=5
    // T=2 gives 5, T=2 T=5 is refused, and an empty T= before T=2 still gives the default.
    const OptionCase cases[] = {
        {.options = {"T=5"}, .tab = 5},
        {.options = {"t=5"}, .tab = 5},
        {.options = {"T=3"}, .tab = 3},
        {.options = {"T=10"}, .tab = 10},
        {.options = {"T="}},
        {.options = {"T=abc"}},
        {.options = {"T=0"}},
        {.options = {"T=-0"}},
        {.options = {"T=4x"}, .tab = 4},
        {.options = {"T=4.5"}, .tab = 4},
        {.options = {"T= \t+6"}, .tab = 6},
        {.options = {"T=\n6"}},
        {.options = {"T=5", "T=2"}, .tab = 5},
        {.options = {"T=2", "T=5"}, .refusal = Refusal::tab},
        {.options = {"T=", "T=2"}},
        {.options = {"T=2"}, .refusal = Refusal::tab},
        {.options = {"T=11"}, .refusal = Refusal::tab},
        {.options = {"T=-3"}, .refusal = Refusal::tab},
        {.options = {"T=65539"}, .refusal = Refusal::tab},
        {.options = {"T=-65533"}, .refusal = Refusal::tab},
        // With /T the value is also the distance of the stops; 0 or none is 8.
        {.options = {"/T", "T=4"}, .tab = 4, .tab_stop_width = 4},
        {.options = {"t=10", "/t"}, .tab = 10, .tab_stop_width = 10},
        {.options = {"/T", "T=0"}, .tab_stop_width = 8},
        {.options = {"/T", "T="}, .tab_stop_width = 8},
        {.options = {"/T", "T=2"}, .refusal = Refusal::tab},
    };
    for (const OptionCase& c : cases) expect_outcome(c, CommandLine::with_options(c.options));
}

// Fonts are 1 to 3, with 0 or an empty value for 1. 65537 is 65536 + 1 and would turn into font 1
// in 16 bits, so it must be refused before it is narrowed.
TEST(ReadOptions, FontNumber) {
    const OptionCase cases[] = {
        {.options = {"F=2"}, .font = 2},
        {.options = {"f=3"}, .font = 3},
        {.options = {"F=1"}, .font = 1},
        {.options = {"F=0"}, .font = 1},
        {.options = {"F="}, .font = 1},
        {.options = {"F=4"}, .refusal = Refusal::font},
        {.options = {"F=-1"}, .refusal = Refusal::font},
        {.options = {"F=65537"}, .refusal = Refusal::font},
    };
    for (const OptionCase& c : cases) expect_outcome(c, CommandLine::with_options(c.options));
}

// The range is 1 to 99.99, judged after rounding to float. The floats next to the limit are about
// 99.989998, which is 99.99f, and 99.990005: 99.990001 rounds down to the first and is taken,
// 99.990003 rounds up to the second and is refused. In the same way 0.99999999 rounds to 1 and
// passes.
TEST(ReadOptions, PointSize) {
    // A result of 0 means that no size was chosen, and text without a number gives it too: abc,
    // inf, nan, and 0x10, of which at most the leading 0 is read. 1e-50 is too small for a float
    // and becomes 0, so it is taken as the default, while 1e-40 is still a float above 0 and is
    // refused as below 1. Exponents may be written with e or d, and a comma ends the number.
    // Unlike T=, a line feed before the number is skipped.
    const OptionCase cases[] = {
        {.options = {"P=1"}, .point_size = 1.0f},
        {.options = {"p=9.5"}, .point_size = 9.5f},
        {.options = {"P=99.99"}, .point_size = 99.99f},
        {.options = {"P=99.990001"}, .point_size = 99.99f},
        {.options = {"P=0.99999999"}, .point_size = 1.0f},
        {.options = {"P=1.2E1"}, .point_size = 12.0f},
        {.options = {"P=1d1"}, .point_size = 10.0f},
        {.options = {"P=12,5"}, .point_size = 12.0f},
        {.options = {"P=1.5e"}, .point_size = 1.5f},
        {.options = {"P= \n\t+2.675"}, .point_size = 2.675f},
        {.options = {"P=0"}},
        {.options = {"P=-0"}},
        {.options = {"P="}},
        {.options = {"P=abc"}},
        {.options = {"P=inf"}},
        {.options = {"P=nan"}},
        {.options = {"P=0x10"}},
        {.options = {"P=1e-50"}},
        {.options = {"P=0.99"}, .refusal = Refusal::point_size},
        {.options = {"P=100"}, .refusal = Refusal::point_size},
        {.options = {"P=99.990003"}, .refusal = Refusal::point_size},
        {.options = {"P=99.995"}, .refusal = Refusal::point_size},
        {.options = {"P=.5"}, .refusal = Refusal::point_size},
        {.options = {"P=-5"}, .refusal = Refusal::point_size},
        {.options = {"P=1e-40"}, .refusal = Refusal::point_size},
        {.options = {"P=1e39"}, .refusal = Refusal::point_size},
        {.options = {"P=-1e39"}, .refusal = Refusal::point_size},
        {.options = {"P=1e400"}, .refusal = Refusal::point_size},
    };
    for (const OptionCase& c : cases) expect_outcome(c, CommandLine::with_options(c.options));
}

// The range is 10 to 128, and 0 asks for the default of the orientation, 63 or 45 with /L. A
// length that is given stays as it is in landscape, on whichever side of /L it stands. 65536 would
// become 0 in 16 bits and pass as the default, so its refusal shows that the full value is
// checked.
TEST(ReadOptions, PageLength) {
    const OptionCase cases[] = {
        {.options = {"L=10"}, .page_length = 10},
        {.options = {"l=128"}, .page_length = 128},
        {.options = {"L=0"}, .page_length = 63},
        {.options = {"L=0", "/L"}, .page_length = 45, .landscape = true},
        {.options = {"L=50", "/L"}, .page_length = 50, .landscape = true},
        {.options = {"/L", "L=128"}, .page_length = 128, .landscape = true},
        {.options = {"L=9"}, .refusal = Refusal::page_length},
        {.options = {"L=129"}, .refusal = Refusal::page_length},
        {.options = {"L=-50"}, .refusal = Refusal::page_length},
        {.options = {"L=65536"}, .refusal = Refusal::page_length},
        {.options = {"L=65536", "/L"}, .refusal = Refusal::page_length},
    };
    for (const OptionCase& c : cases) expect_outcome(c, CommandLine::with_options(c.options));
}

// The program's path and the two file names are never options, whatever
// they look like (/lib/os-release, /cx/out.ps, a file named F=9); among the
// options the first match wins.
TEST(ReadOptions, FileNamesAreNeverOptionsAndTheFirstMatchWins) {
    // Each list is a program path and two file names, with no options after them. Read as options
    // they would change the settings or refuse the run: /c and /L are switches, T=2 and P=100 bad
    // values.
    const std::vector<const char*> file_names[] = {
        {"/cfg/vantrel", "/lib/os-release", "/cx/out.ps"},
        {"/Lib/vantrel", "/c", "/L"},
        {"F=9", "T=2", "L=9"},
        {"x", "P=100", "f=0"},
    };
    for (const std::vector<const char*>& names : file_names) expect_outcome({}, CommandLine(names));
    // Without even the program's path there is nothing to skip, and the defaults must come back.
    expect_outcome({}, CommandLine({}));
    expect_outcome({.tab = 9, .font = 2, .compressed = true},
                   CommandLine::with_options({"T=9", "F=2", "/c", "T=7", "F=3"}));
    // The two lookup functions search the whole list they are given and do not skip the file
    // names: T=4 is found at index 1, where read_options would take it for a name. Case does not
    // matter and the first match counts, so T gives 4 and not 6. "a" has no slash and is no
    // switch, and a letter that is not there gives an empty value.
    const CommandLine line({"a", "T=4", "t=6", "/x"});
    EXPECT_EQ("4", find_value_option('T', line.list()));
    EXPECT_EQ("", find_value_option('F', line.list()));
    EXPECT_TRUE(has_switch('X', line.list()));
    EXPECT_FALSE(has_switch('A', line.list()));
}

// After the file names every argument must be an option; the first that is
// not (a third name from a glob, a typo, a Unix-style flag) refuses the run
// as typed, ahead of any bad value.
TEST(ReadOptions, RefusesTheFirstArgumentThatIsNoOption) {
    // Near misses of real options: a letter without its slash or its equals sign, a slash without
    // a letter, a blank before the letter, a letter that no option has, and an empty argument.
    const char* const strays[] = {"c.txt", "--help", "-L",  "/",    "/X",  "/9",  "L", "T",
                                  "=5",    "C/",     "T:5", " T=5", "K=1", "x=1", ""};
    for (const char* stray : strays) {
        SCOPED_TRACE(std::string("\"") + stray + "\"");
        // The bad T=2 stands before the stray argument and junk after it, so the row passes only
        // if unknown arguments are looked for before values are judged and the first of them is
        // the one named.
        const OptionsResult result =
            read_options(CommandLine::with_options({"/L", "T=2", stray, "junk"}).list());
        EXPECT_EQ(Refusal::unknown_option, result.refusal);
        EXPECT_STREQ(stray, result.unknown_option);
    }
}

// Only the first bad option in the order T, F, P, L, W, S, E, M, C, N is
// reported, wherever it stands on the command line.
TEST(ReadOptions, RefusesWithTheFirstBadOptionInItsOrder) {
    // Listed in reverse of the order in which the values are judged, so that the one to be
    // reported next stands last and pop_back can take it away: first T=2 for the tab, then F=9 for
    // the font, down to N=x.
    std::vector<const char*> bad = {"N=x",   "C=9", "M=A99", "E=17", "S=0.5",
                                    "W=100", "L=9", "P=100", "F=9",  "T=2"};
    for (const Refusal refusal :
         {Refusal::tab, Refusal::font, Refusal::point_size, Refusal::page_length,
          Refusal::column_width, Refusal::line_spacing, Refusal::margins, Refusal::paper,
          Refusal::columns, Refusal::number_every}) {
        expect_outcome({.refusal = refusal}, CommandLine::with_options(bad));
        // The same values the other way round must give the same refusal, which shows that the
        // place on the command line does not matter.
        std::reverse(bad.begin(), bad.end());
        expect_outcome({.refusal = refusal}, CommandLine::with_options(bad));
        // Turns the list back before pop_back; otherwise the first round would drop N=x and leave
        // T=2 to be reported again.
        std::reverse(bad.begin(), bad.end());
        bad.pop_back();
    }
    // All ten bad values are gone by now, so this is a run without options.
    expect_outcome({}, CommandLine::with_options(bad));
}

// The layout options of the CUPS filter's jobs: each implies a structured
// job; a value out of its own range refuses the run with that option's
// refusal, margins that leave too little of the paper as the last
// argument, typed.
struct LayoutCase {
    // Has no default, so each row starts with its options; the rows are positional, and a later
    // field needs the ones before it written out.
    std::vector<const char*> options;
    Refusal refusal = Refusal::none;
    float column_width = 0.0f;
    float line_spacing = 0.0f;
    // Left, right, top, bottom, the order in which E= lists them. Empty braces stand for the
    // margins of a job without E=.
    SheetMargins margins = {};
    bool landscape = false;
    bool turned_right = false;
    bool spooler_turns = false;
};

// W= and S= follow the rules of P=: 1 to 99.99, and 0 or no number for "not chosen", though even
// W=0 makes the job structured. E= is strict: one whole number for all four sides or exactly four,
// each from 18 to 9999, and a sign, a blank, a fraction, a missing or an extra number refuses it.
// /R turns the sheet to landscape by itself, /O does not.
TEST(ReadOptions, LayoutOptions) {
    const LayoutCase cases[] = {
        {{"W=6"}, Refusal::none, 6.0f},
        {{"w=4.32"}, Refusal::none, 4.32f},
        {{"W=1"}, Refusal::none, 1.0f},
        {{"W=99.99"}, Refusal::none, 99.99f},
        {{"W=0"}},
        {{"W="}},
        {{"W=abc"}},
        {{"W=0.5"}, Refusal::column_width},
        {{"W=100"}, Refusal::column_width},
        {{"W=99.995"}, Refusal::column_width},
        {{"W=-6"}, Refusal::column_width},
        {{"W=1e39"}, Refusal::column_width},
        {{"S=9"}, Refusal::none, 0.0f, 9.0f},
        {{"s=24", "W=6"}, Refusal::none, 6.0f, 24.0f},
        {{"S=0.99"}, Refusal::line_spacing},
        {{"S=1e40"}, Refusal::line_spacing},
        {{"E=72,36,54,90"}, Refusal::none, 0.0f, 0.0f, {72, 36, 54, 90}},
        {{"e=20"}, Refusal::none, 0.0f, 0.0f, {20, 20, 20, 20}},
        {{"E=18"}, Refusal::none, 0.0f, 0.0f, {18, 18, 18, 18}},
        {{"M=14400x14400", "E=9999,18,18,18"}, Refusal::none, 0.0f, 0.0f, {9999, 18, 18, 18}},
        {{"E=17"}, Refusal::margins},
        {{"E=0"}, Refusal::margins},
        {{"E=10000"}, Refusal::margins},
        {{"E=18,18"}, Refusal::margins},
        {{"E=18,18,18"}, Refusal::margins},
        {{"E=18,18,18,18,18"}, Refusal::margins},
        {{"E=18,18,18,"}, Refusal::margins},
        {{"E=18,18,17,18"}, Refusal::margins},
        {{"E=18.5"}, Refusal::margins},
        {{"E=+20"}, Refusal::margins},
        {{"E= 20"}, Refusal::margins},
        {{"E=abc"}, Refusal::margins},
        {{"E="}, Refusal::margins},
        // Margins each in range are taken; whether they leave room on the
        // paper is the sheet's own check, made with the whole layout.
        {{"M=Letter", "E=270,270,18,18"}, Refusal::none, 0.0f, 0.0f, {270, 270, 18, 18}},
        {{"M=Letter", "E=270,271,18,18"}, Refusal::none, 0.0f, 0.0f, {270, 271, 18, 18}},
        {{"M=Letter", "/L", "E=270,271,18,18"},
         Refusal::none,
         0.0f,
         0.0f,
         {270, 271, 18, 18},
         true},
        {{"/R"}, Refusal::none, 0.0f, 0.0f, {}, true, true},
        {{"/r", "/L"}, Refusal::none, 0.0f, 0.0f, {}, true, true},
        {{"/L", "/O"}, Refusal::none, 0.0f, 0.0f, {}, true, false, true},
        {{"/o"}, Refusal::none, 0.0f, 0.0f, {}, false, false, true},
    };
    for (const LayoutCase& c : cases) {
        const CommandLine line = CommandLine::with_options(c.options);
        SCOPED_TRACE(line.text());
        const OptionsResult result = read_options(line.list());
        // Unlike in expect_outcome, a mismatch here ends the whole test, and the rows after it are
        // not run.
        ASSERT_EQ(c.refusal, result.refusal);
        if (c.refusal == Refusal::unknown_option) {
            EXPECT_STREQ(c.options.back(), result.unknown_option);
        }
        if (c.refusal != Refusal::none) continue;
        const JobSettings& s = result.settings;
        EXPECT_TRUE(s.structured);
        EXPECT_EQ(c.column_width, s.column_width);
        EXPECT_EQ(c.line_spacing, s.line_spacing);
        EXPECT_EQ(c.margins.left, s.margins.left);
        EXPECT_EQ(c.margins.right, s.margins.right);
        EXPECT_EQ(c.margins.top, s.margins.top);
        EXPECT_EQ(c.margins.bottom, s.margins.bottom);
        EXPECT_EQ(c.landscape, s.landscape);
        EXPECT_EQ(c.turned_right, s.turned_right);
        EXPECT_EQ(c.spooler_turns, s.spooler_turns);
    }
}

// The structured job's switches: /H and H= imply /D, M= implies it too;
// /Z stands alone. libpaper names the paper in any case; without M= the
// system's paper (PAPERSIZE here) is taken, and only for /D.
TEST(ReadOptions, StructuredJobSwitchesAndPaper) {
    // The last argument overwrites a value that the machine has set, so the names expected below
    // do not depend on where the test runs.
    setenv("PAPERSIZE", "letter", 1);
    struct Case {
        std::vector<const char*> options;
        bool structured = false;
        bool header = false;
        // Null for no H= at all, which differs from an empty title: h= still counts as given and
        // still asks for a header.
        const char* title = nullptr;  // H= given
        // An empty name with sides of 0 is a job that is not structured and so has no paper.
        const char* paper = "";
        int width = 0;
        int height = 0;
        bool ctrl_z = false;
        bool page_length_given = false;
    };
    // A size comes back with its short side first, in the name as well: 1000x700 gives 700x1000.
    // Of two H= the first gives the title. L= and /Z leave the job unstructured, and L= also
    // records that a length was given.
    const Case cases[] = {
        {{}},
        {.options = {"/Z"}, .ctrl_z = true},
        {{"/d"}, true, false, nullptr, "letter", 612, 792},
        {{"/Document"}, true, false, nullptr, "letter", 612, 792},
        {{"/h"}, true, true, nullptr, "letter", 612, 792},
        {{"H=Notes", "H=Later"}, true, true, "Notes", "letter", 612, 792},
        {{"h="}, true, true, "", "letter", 612, 792},
        {{"M=A4"}, true, false, nullptr, "a4", 595, 842},
        {{"m=LeDgEr", "/D"}, true, false, nullptr, "ledger", 792, 1224},
        {{"M=1000x700"}, true, false, nullptr, "700x1000", 700, 1000},
        {{"/D", "L=20", "/Z"}, true, false, nullptr, "letter", 612, 792, true, true},
        {.options = {"L=20"}, .page_length_given = true},
    };
    for (const Case& c : cases) {
        const CommandLine line = CommandLine::with_options(c.options);
        SCOPED_TRACE(line.text());
        const OptionsResult result = read_options(line.list());
        ASSERT_EQ(Refusal::none, result.refusal);
        const JobSettings& s = result.settings;
        EXPECT_EQ(c.structured, s.structured);
        EXPECT_EQ(c.header, s.header);
        EXPECT_EQ(c.title != nullptr, s.title_given);
        // A null title must not reach the comparison, which would read it as a C string.
        if (c.title != nullptr) {
            EXPECT_EQ(c.title, s.title);
        }
        EXPECT_EQ(c.paper, s.paper.name);
        EXPECT_EQ(c.width, s.paper.width);
        EXPECT_EQ(c.height, s.paper.height);
        EXPECT_EQ(c.ctrl_z, s.ctrl_z_is_text);
        EXPECT_EQ(c.page_length_given, s.page_length_given);
    }
}

// A paper libpaper does not know is refused with its name, after the
// values that come before it; a bad system paper only refuses /D.
TEST(ReadOptions, RefusesAnUnknownPaper) {
    setenv("PAPERSIZE", "letter", 1);
    // Sizes need two sides, each above 0 and at most 14400 points: 14401 is one too many. In the
    // last row the bad length is reported before the paper is judged, so no paper name is set,
    // although A99 is unknown.
    const struct {
        std::vector<const char*> options;
        Refusal refusal;
        const char* name;
    } cases[] = {
        {{"M=A99"}, Refusal::paper, "A99"},
        {{"M=x"}, Refusal::paper, "x"},
        {{"M=600x"}, Refusal::paper, "600x"},
        {{"M=0x600"}, Refusal::paper, "0x600"},
        {{"M=14401x800"}, Refusal::paper, "14401x800"},
        {{"M=A99", "L=5"}, Refusal::page_length, ""},
    };
    for (const auto& c : cases) {
        const CommandLine line = CommandLine::with_options(c.options);
        SCOPED_TRACE(line.text());
        const OptionsResult result = read_options(line.list());
        EXPECT_EQ(c.refusal, result.refusal);
        EXPECT_EQ(c.name, result.unknown_paper);
    }
    // /Z does not make the job structured, so the bad system paper is not asked for and the run is
    // accepted. /D needs a paper, and the refusal names the one that PAPERSIZE gave.
    setenv("PAPERSIZE", "bogus", 1);
    EXPECT_EQ(Refusal::none, read_options(CommandLine::with_options({"/Z"}).list()).refusal);
    const OptionsResult result = read_options(CommandLine::with_options({"/D"}).list());
    EXPECT_EQ(Refusal::paper, result.refusal);
    EXPECT_EQ("bogus", result.unknown_paper);
    // Removes the bad name, which would otherwise refuse the structured jobs of later tests in the
    // same process.
    unsetenv("PAPERSIZE");
}

// The listing options: C= and N= take digits only, 0 for the default, and
// every one of them implies a structured job; N= implies /N.
TEST(ReadOptions, ListingOptions) {
    setenv("PAPERSIZE", "letter", 1);
    struct Case {
        std::vector<const char*> options;
        Refusal refusal = Refusal::none;
        int columns = 1;
        bool line_numbers = false;
        int number_every = 1;
        bool input_list = false;
    };
    // C= takes 0 to 4 and N= takes 0 to 9999, where 0 means 1 for both. Unlike T= and F=, an empty
    // value or text refuses the run instead of giving the default. Leading zeros do not matter, so
    // 03 is 3. The twenty nines are more than 64 bits hold, and must be refused rather than wrap
    // round into the range.
    const Case cases[] = {
        {{"C=2"}, Refusal::none, 2},
        {{"c=4"}, Refusal::none, 4},
        {{"C=1"}, Refusal::none, 1},
        {{"C=0"}, Refusal::none, 1},
        {{"C=03"}, Refusal::none, 3},
        {{"C=3", "C=9"}, Refusal::none, 3},
        {{"C=5"}, Refusal::columns},
        {{"C=x"}, Refusal::columns},
        {{"C="}, Refusal::columns},
        {{"C=2x"}, Refusal::columns},
        {{"C=-1"}, Refusal::columns},
        {{"C= 2"}, Refusal::columns},
        {{"C=99999999999999999999"}, Refusal::columns},
        {{"/N"}, Refusal::none, 1, true},
        {{"/numbers"}, Refusal::none, 1, true},
        {{"N=5"}, Refusal::none, 1, true, 5},
        {{"n=9999", "/N"}, Refusal::none, 1, true, 9999},
        {{"N=0"}, Refusal::none, 1, true, 1},
        {{"N=10000"}, Refusal::number_every},
        {{"N=1.5"}, Refusal::number_every},
        {{"N="}, Refusal::number_every},
        {{"/B"}, Refusal::none, 1, false, 1, true},
        {{"/b", "C=2", "N=3"}, Refusal::none, 2, true, 3, true},
        // The classic options' refusals come first.
        {{"C=9", "T=2"}, Refusal::tab},
        {{"N=x", "M=A99"}, Refusal::paper},
    };
    for (const Case& c : cases) {
        const CommandLine line = CommandLine::with_options(c.options);
        SCOPED_TRACE(line.text());
        const OptionsResult result = read_options(line.list());
        ASSERT_EQ(c.refusal, result.refusal);
        if (c.refusal != Refusal::none) continue;
        const JobSettings& s = result.settings;
        EXPECT_TRUE(s.structured);
        EXPECT_EQ("letter", s.paper.name);
        EXPECT_EQ(c.columns, s.columns);
        EXPECT_EQ(c.line_numbers, s.line_numbers);
        EXPECT_EQ(c.number_every, s.number_every);
        EXPECT_EQ(c.input_list, s.input_list);
    }
    // Without options the job stays unstructured and the listing settings keep their defaults, so
    // what the rows above found came from their options.
    const JobSettings classic = read_options(CommandLine::with_options({}).list()).settings;
    EXPECT_FALSE(classic.structured);
    EXPECT_EQ(1, classic.columns);
    EXPECT_FALSE(classic.line_numbers);
    EXPECT_FALSE(classic.input_list);
}

// Blanks, tabs, carriage returns and line feeds separate entries, and several in a row make no
// empty entry. Quotes are ordinary characters: H="a b" falls apart into H="a and b", so a title
// with a blank cannot be given this way.
TEST(EnvironmentOptions, SplitAtBlanksWithoutQuoting) {
    const struct {
        const char* text;
        std::vector<std::string> entries;
    } cases[] = {
        {"", {}},
        {" \t\r\n", {}},
        {"/D", {"/D"}},
        {"  /D   M=A4\t/U\n", {"/D", "M=A4", "/U"}},
        {"H=My Notes", {"H=My", "Notes"}},
        {"H=\"a b\"", {"H=\"a", "b\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.entries, environment_options(c.text));
    }
}

// The environment's options come before the command line's: its switches
// add, a value option counts where the command line has none of its
// letter, and /I on the command line leaves them unread. A bad entry
// refuses the run and is named, even where the command line would
// override it; /I is no entry there.
TEST(ReadOptions, EnvironmentDefaults) {
    setenv("PAPERSIZE", "letter", 1);
    struct Case {
        std::vector<const char*> environment;
        std::vector<const char*> options;
        Refusal refusal = Refusal::none;
        // Null where nothing is refused or where the command line is at fault.
        const char* entry = nullptr;  // the environment's entry named
        const char* paper = "letter";
        bool structured = true;
        std::size_t tab = 3;
        bool header = false;
        int columns = 1;
    };
    // The first match wins within the environment too, so M=A4 M=A5 gives a4. A 0 on the command
    // line counts as a value: C=0 over C=2 gives one column, while /L leaves the 2 in force. In
    // T=2 with T=5, the environment's bad value refuses the run although the command line's would
    // have replaced it.
    const Case cases[] = {
        {{}, {}, Refusal::none, nullptr, "", false},
        {{"/D", "M=A4"}, {}, Refusal::none, nullptr, "a4"},
        {{"/D", "M=A4"}, {"M=Letter"}, Refusal::none, nullptr, "letter"},
        {{"M=A4", "M=A5"}, {}, Refusal::none, nullptr, "a4"},
        {{"T=5", "/H"}, {"T=7"}, Refusal::none, nullptr, "letter", true, 7, true},
        {{"T=5"}, {}, Refusal::none, nullptr, "", false, 5},
        {{"C=2"}, {"C=0"}, Refusal::none, nullptr, "letter", true, 3, false, 1},
        {{"C=2"}, {"/L"}, Refusal::none, nullptr, "letter", true, 3, false, 2},
        {{"/D", "M=A4", "/H"}, {"/I"}, Refusal::none, nullptr, "", false},
        {{"/Q"}, {"/I"}, Refusal::none, nullptr, "", false},
        {{"/Q"}, {}, Refusal::unknown_option, "/Q"},
        {{"/D", "in.txt"}, {}, Refusal::unknown_option, "in.txt"},
        {{"/I"}, {}, Refusal::unknown_option, "/I"},
        {{"/D", "T=2"}, {}, Refusal::tab, "T=2"},
        {{"T=2"}, {"T=5"}, Refusal::tab, "T=2"},
        {{"C=9"}, {}, Refusal::columns, "C=9"},
        {{"N=x"}, {}, Refusal::number_every, "N=x"},
        {{"M=A99"}, {"M=A4"}, Refusal::paper, "M=A99"},
        {{"E=17"}, {}, Refusal::margins, "E=17"},
        // The environment is read first, then the command line.
        {{"/Q"}, {"/X"}, Refusal::unknown_option, "/Q"},
        {{"T=5"}, {"/X"}, Refusal::unknown_option},
        {{"M=A4"}, {"T=2"}, Refusal::tab},
        {{"T=5"}, {"M=A99"}, Refusal::paper},
    };
    for (const Case& c : cases) {
        const CommandLine line = CommandLine::with_options(c.options);
        std::string text = "VANTREL=";
        for (const char* entry : c.environment) text += std::string(entry) + " ";
        SCOPED_TRACE(text + line.text());
        const OptionsResult result = read_options(line.list(), c.environment);
        ASSERT_EQ(c.refusal, result.refusal);
        // Checked before refused rows are skipped, because the entry's name is what tells whether
        // the environment or the command line caused the refusal.
        if (c.entry != nullptr) {
            EXPECT_STREQ(c.entry, result.environment_entry);
        } else {
            EXPECT_EQ(nullptr, result.environment_entry);
        }
        if (c.refusal != Refusal::none) continue;
        const JobSettings& s = result.settings;
        EXPECT_EQ(c.structured, s.structured);
        EXPECT_EQ(c.paper, s.paper.name);
        EXPECT_EQ(std::string(c.tab, ' '), s.tab_fill);
        EXPECT_EQ(c.header, s.header);
        EXPECT_EQ(c.columns, s.columns);
    }
    // The system's paper is no entry of the environment's.
    setenv("PAPERSIZE", "bogus", 1);
    // /D comes from the environment and is a good entry; the fault lies in PAPERSIZE, so the paper
    // is refused and no entry is named.
    const OptionsResult result =
        read_options(CommandLine::with_options({}).list(), std::vector<const char*>{"/D"});
    EXPECT_EQ(Refusal::paper, result.refusal);
    EXPECT_EQ(nullptr, result.environment_entry);
    unsetenv("PAPERSIZE");
}

}  // namespace
