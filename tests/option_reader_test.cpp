/*
 * Checks read_options against tables of command lines, one table for each kind of option, then the
 * rules on file names, stray arguments and the order of refusals. A table row is an OptionCase;
 * CommandLine puts a program path and two file names ahead of its options, and expect_outcome runs
 * the reader and compares the result. find_value_option and has_switch are also called directly,
 * on a list of their own.
 */
#include "options/option_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/byte_strings.h"

namespace {

const std::string kBadTab = "\nTab setting must between 3 and 10\n";
const std::string kBadFont = "\nFont number must be between 1 and 3\n";
const std::string kBadPointSize = "\nPoint size must be between 1.00 and 99.99\n";
const std::string kBadPageLength = "\nPage length must be between 10 and 128\n";

// A command line as the program gets it: its path, two names, the options.
class CommandLine {
   public:
    explicit CommandLine(std::vector<const char*> args) : args_(std::move(args)) {}
    // Three elements go first, so the options under test start at index 3, where read_options
    // begins to look for them.
    static CommandLine with_options(const std::vector<const char*>& options) {
        std::vector<const char*> args = {"/usr/bin/vantrel", "in.txt", "out.ps"};
        args.insert(args.end(), options.begin(), options.end());
        return CommandLine(args);
    }
    // The span points into args_, so it must not be used after this CommandLine is gone. A
    // temporary lasts until the end of the full expression, which is long enough for a call to
    // read_options.
    ArgumentList list() const { return args_; }
    std::string text() const {
        std::string joined;
        for (const char* arg : args_) joined += std::string(" ") + arg;
        return joined;
    }

   private:
    // Only the pointers are held; the strings must outlive the object, as literals do.
    std::vector<const char*> args_;
};

// What a command line should give: a refusal, or these settings.
struct OptionCase {
    std::vector<const char*> options = {};
    std::string refusal = {};
    std::size_t tab = 3;
    int font = 1;
    float point_size = 0.0f;
    int page_length = 63;
    bool landscape = false;
    bool compressed = false;
    bool utf8 = false;
    int tab_stop_width = 0;
};

// The trace adds the command line to a failure message, since many rows share one call site.
void expect_outcome(const OptionCase& c, const CommandLine& line) {
    SCOPED_TRACE(line.text());
    const OptionsResult result = read_options(line.list());
    // The settings of a refused run are not compared.
    if (!c.refusal.empty()) {
        EXPECT_FALSE(result.accepted);
        EXPECT_BYTES_EQ(c.refusal, result.refusal);
        return;
    }
    // A failed assertion leaves only this helper, so the caller's loop still goes on to its
    // remaining rows.
    ASSERT_TRUE(result.accepted) << escape_bytes(result.refusal);
    const JobSettings& s = result.settings;
    // The tab setting is seen as a run of blanks: T=5 must give five of them.
    EXPECT_EQ(std::string(c.tab, ' '), s.tab_fill);
    EXPECT_EQ(c.font, s.font_number);
    // The comparison is exact, with no tolerance, so the reader must arrive at the very float that
    // the literal in the row denotes.
    EXPECT_EQ(c.point_size, s.point_size);
    EXPECT_EQ(c.page_length, s.page_length);
    EXPECT_EQ(c.landscape, s.landscape);
    EXPECT_EQ(c.compressed, s.compressed);
    EXPECT_EQ(c.utf8, s.utf8);
    EXPECT_EQ(c.tab_stop_width, s.tab_stop_width);
}

// The letter right after the slash decides and the rest is ignored: "/CL" does not turn on
// landscape, and "/L=5" is the switch, not a page length of 5. "L=/L" is the reverse, a value
// option without a number, which leaves both settings at their defaults. Landscape alone brings
// the page length from 63 down to 45.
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

// Zero, an empty value and text without a leading number all keep the default of 3, while trailing
// text is dropped, as in "4x". Blanks and tabs may come before the number, but a line feed may
// not. 65539 and -65533 would both turn into a valid 3 if cut to 16 bits, so these rows make sure
// that the range check sees the full number.
TEST(ReadOptions, TabWidth) {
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
        {.options = {"T=2", "T=5"}, .refusal = kBadTab},
        {.options = {"T=", "T=2"}},
        {.options = {"T=2"}, .refusal = kBadTab},
        {.options = {"T=11"}, .refusal = kBadTab},
        {.options = {"T=-3"}, .refusal = kBadTab},
        {.options = {"T=65539"}, .refusal = kBadTab},
        {.options = {"T=-65533"}, .refusal = kBadTab},
        // With /T the value is also the distance of the stops; 0 or none is 8.
        {.options = {"/T", "T=4"}, .tab = 4, .tab_stop_width = 4},
        {.options = {"t=10", "/t"}, .tab = 10, .tab_stop_width = 10},
        {.options = {"/T", "T=0"}, .tab_stop_width = 8},
        {.options = {"/T", "T="}, .tab_stop_width = 8},
        {.options = {"/T", "T=2"}, .refusal = kBadTab},
    };
    for (const OptionCase& c : cases) expect_outcome(c, CommandLine::with_options(c.options));
}

// Zero and an empty value give font 1. 65537 would become 1 if cut to 16 bits, and must be
// refused.
TEST(ReadOptions, FontNumber) {
    const OptionCase cases[] = {
        {.options = {"F=2"}, .font = 2},
        {.options = {"f=3"}, .font = 3},
        {.options = {"F=1"}, .font = 1},
        {.options = {"F=0"}, .font = 1},
        {.options = {"F="}, .font = 1},
        {.options = {"F=4"}, .refusal = kBadFont},
        {.options = {"F=-1"}, .refusal = kBadFont},
        {.options = {"F=65537"}, .refusal = kBadFont},
    };
    for (const OptionCase& c : cases) expect_outcome(c, CommandLine::with_options(c.options));
}

// The limits apply after rounding to float: 99.990001 rounds to the same float as 99.99 and
// passes, while 99.990003 rounds to the next one up and is refused. Likewise 1e-50 becomes zero,
// which counts as no size given, but 1e-40 is still a tiny nonzero float and is out of range. An
// exponent may be written with d as well as e, and reading stops at a comma, so "12,5" is 12.
TEST(ReadOptions, PointSize) {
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
        {.options = {"P=0.99"}, .refusal = kBadPointSize},
        {.options = {"P=100"}, .refusal = kBadPointSize},
        {.options = {"P=99.990003"}, .refusal = kBadPointSize},
        {.options = {"P=99.995"}, .refusal = kBadPointSize},
        {.options = {"P=.5"}, .refusal = kBadPointSize},
        {.options = {"P=-5"}, .refusal = kBadPointSize},
        {.options = {"P=1e-40"}, .refusal = kBadPointSize},
        {.options = {"P=1e39"}, .refusal = kBadPointSize},
        {.options = {"P=-1e39"}, .refusal = kBadPointSize},
        {.options = {"P=1e400"}, .refusal = kBadPointSize},
    };
    for (const OptionCase& c : cases) expect_outcome(c, CommandLine::with_options(c.options));
}

// A length given with L= holds in landscape too, whichever comes first; only zero falls back to
// 63, or to 45 with /L. 65536 would be zero in 16 bits and pass for the default, so it must be
// refused.
TEST(ReadOptions, PageLength) {
    const OptionCase cases[] = {
        {.options = {"L=10"}, .page_length = 10},
        {.options = {"l=128"}, .page_length = 128},
        {.options = {"L=0"}, .page_length = 63},
        {.options = {"L=0", "/L"}, .page_length = 45, .landscape = true},
        {.options = {"L=50", "/L"}, .page_length = 50, .landscape = true},
        {.options = {"/L", "L=128"}, .page_length = 128, .landscape = true},
        {.options = {"L=9"}, .refusal = kBadPageLength},
        {.options = {"L=129"}, .refusal = kBadPageLength},
        {.options = {"L=-50"}, .refusal = kBadPageLength},
        {.options = {"L=65536"}, .refusal = kBadPageLength},
        {.options = {"L=65536", "/L"}, .refusal = kBadPageLength},
    };
    for (const OptionCase& c : cases) expect_outcome(c, CommandLine::with_options(c.options));
}

// The program's path and the two file names are never options, whatever
// they look like (/lib/os-release, /cx/out.ps, a file named F=9); among the
// options the first match wins.
TEST(ReadOptions, FileNamesAreNeverOptionsAndTheFirstMatchWins) {
    // Read as options, these names would change the settings or refuse the run; every row must
    // give plain defaults.
    const std::vector<const char*> file_names[] = {
        {"/cfg/vantrel", "/lib/os-release", "/cx/out.ps"},
        {"/Lib/vantrel", "/c", "/L"},
        {"F=9", "T=2", "L=9"},
        {"x", "P=100", "f=0"},
    };
    for (const std::vector<const char*>& names : file_names) expect_outcome({}, CommandLine(names));
    // A list without even a program path must be accepted as well.
    expect_outcome({}, CommandLine({}));
    expect_outcome({.tab = 9, .font = 2, .compressed = true},
                   CommandLine::with_options({"T=9", "F=2", "/c", "T=7", "F=3"}));
    // The two finders search the whole list they are handed, so "T=4" is found even at index 1;
    // skipping the path and file names is up to read_options. They also accept a letter that
    // read_options does not know, such as X.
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
    // Near misses are included: an unknown switch letter, a letter without "=", a blank before the
    // T and an empty argument.
    const char* const strays[] = {"c.txt", "--help", "-L",  "/",    "/X",  "/9",  "L", "T",
                                  "=5",    "C/",     "T:5", " T=5", "C=1", "x=1", ""};
    for (const char* stray : strays) {
        SCOPED_TRACE(std::string("\"") + stray + "\"");
        // T=2 is out of range and stands first, yet the stray must be the one reported, and "junk"
        // after it must not.
        const OptionsResult result =
            read_options(CommandLine::with_options({"/L", "T=2", stray, "junk"}).list());
        EXPECT_FALSE(result.accepted);
        EXPECT_STREQ(stray, result.unknown_option);
        EXPECT_EQ("", result.refusal);
    }
}

// Only the first bad option in the order T, F, P, L is reported, wherever
// it stands on the command line.
TEST(ReadOptions, RefusesWithTheFirstBadOptionInItsOrder) {
    // The list runs against the order of checking, so the option due to be reported is at the back
    // and pop_back removes it: first T=2, then F=9, P=100 and L=9.
    std::vector<const char*> bad = {"L=9", "P=100", "F=9", "T=2"};
    for (const std::string& message : {kBadTab, kBadFont, kBadPointSize, kBadPageLength}) {
        expect_outcome({.refusal = message}, CommandLine::with_options(bad));
        bad.pop_back();
    }
    // All four are gone by now, so the empty list must be accepted.
    expect_outcome({}, CommandLine::with_options(bad));
}

}  // namespace
