// The switches that the CUPS filter asks vantrel for, from the job's
// options and the queue's paper.
#include "cups/filter_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Puts the switches on one line so that a case can state them as a single literal. A blank inside
// a switch then looks like a gap between two, which is why the title test looks at the vector
// itself.
std::string joined(const std::vector<std::string>& switches) {
    std::string text;
    // The blank goes in front of each switch except the first, so "/D" and "/U" give "/D /U" with
    // nothing left over at the end.
    for (const std::string& s : switches) text += (text.empty() ? "" : " ") + s;
    return text;
}

// Letter with the whole sheet markable, and A4 with a printer's margins:
// 12 pt left and right, 20 pt at the bottom, 30 pt at the top.
const QueuePaper kLetter{true, "Letter", 612, 792, 0, 0, 612, 792};
// After the width and height come the left, bottom, right and top edges of the markable area,
// measured from the lower left corner. The right margin is therefore 595 - 583 = 12 and the top
// one 842 - 812 = 30.
const QueuePaper kA4Margins{true, "A4", 595, 842, 12, 20, 583, 812};

// What pstops, which turns landscape pages itself, follows in CUPS.
constexpr const char* kPostScriptQueue = "application/vnd.cups-postscript";

// Ends each message with LF and keeps their order, so a case with two refused values also fixes
// which is reported first. An empty result means that nothing was refused.
std::string messages(const FilterSwitches& mapped) {
    std::string text;
    for (const std::string& m : mapped.unsupported) text += m + "\n";
    return text;
}

// One job and what must come of it. Members that a case leaves out keep their defaults, so an
// empty `options` is a job without options and an empty `paper` a queue whose paper is unknown.
struct MappingCase {
    const char* what;
    // Pitches turn into points as 72 divided by the value: cpi 12 gives W=6, cpi 16.67 gives
    // W=4.32 and lpi 8 gives S=9. With lpi 8 the point size shrinks to 9 as well, while lpi 3
    // gives S=24 and leaves the size alone. A result outside 1 to 99.99 is refused: cpi 1000 would
    // be 0.072 and lpi 0.5 would be 144.
    LayoutOptions options;
    // Sets M= and the least margins. A size that does not fit the name wins over it, so B5 at 516
    // by 729 becomes M=516x729. E= lists left, right, top and bottom, none below 18, so kA4Margins
    // gives 18,18,30,20. Under /L the text's left edge is the paper's bottom and its right edge
    // the paper's top, hence 20,30,18,18; under /R those two change places.
    QueuePaper paper;
    // Compared as a whole, so the order counts too: the four fixed switches, the paper, the turn,
    // the pitch, the columns and last the header. E= is absent when all four margins are 18.
    const char* switches;
    // Empty by default, so a case that does not set it also requires that no message is given.
    const char* unsupported = "";
};

TEST(CupsOptions, MapOntoVantrelSwitches) {
    // The margin cases check each axis by itself. On Letter, 300 and 250 leave 612 - 550 = 62
    // points across, less than an inch of 72, so both are refused while the top margin of 300
    // stays. The printer's own margin counts as well: on A4 a top of 751 with the bottom's 20
    // leaves 71. In landscape the paper's width runs down the text, so a top of 600 fits the 792
    // of portrait but not the 612.
    const MappingCase cases[] = {
        {"no paper known: the system's", {}, {}, "/D /U /T /Z"},
        {"the queue's paper by name", {}, kLetter, "/D /U /T /Z M=Letter"},
        {"a name of another size goes by size",
         {},
         {true, "B5", 516, 729, 0, 0, 516, 729},
         "/D /U /T /Z M=516x729"},
        {"a paper vantrel has no name for",
         {},
         {true, "Custom.300x400.5", 300, 400.5, 0, 0, 300, 400.5},
         "/D /U /T /Z M=300x401"},
        {"a name alone, when vantrel knows it", {}, {false, "a4"}, "/D /U /T /Z M=A4"},
        {"a name alone that vantrel does not know", {}, {false, "Tray1"}, "/D /U /T /Z"},

        {"landscape", {.landscape = "true"}, kLetter, "/D /U /T /Z M=Letter /L /O"},
        {"landscape=yes", {.landscape = "yes"}, kLetter, "/D /U /T /Z M=Letter /L /O"},
        {"landscape=false", {.landscape = "false"}, kLetter, "/D /U /T /Z M=Letter"},
        {"landscape=Off", {.landscape = "Off"}, kLetter, "/D /U /T /Z M=Letter"},
        {"landscape, when given, decides over orientation-requested",
         {.landscape = "no", .orientation_requested = "4"},
         kLetter,
         "/D /U /T /Z M=Letter"},
        {"orientation-requested=3",
         {.orientation_requested = "3"},
         kLetter,
         "/D /U /T /Z M=Letter"},
        {"orientation-requested=4",
         {.orientation_requested = "4"},
         kLetter,
         "/D /U /T /Z M=Letter /L /O"},
        {"orientation-requested=5 turns the other way",
         {.orientation_requested = "5"},
         kLetter,
         "/D /U /T /Z M=Letter /R /O"},
        {"orientation-requested=6",
         {.orientation_requested = "6"},
         kLetter,
         "/D /U /T /Z M=Letter"},
        {"orientation-requested=45",
         {.orientation_requested = "45"},
         kLetter,
         "/D /U /T /Z M=Letter"},

        {"cpi and lpi apart",
         {.cpi = "12", .lpi = "8"},
         kLetter,
         "/D /U /T /Z M=Letter W=6 S=9 P=9"},
        {"lpi below 6 spaces the rows, the size stays",
         {.lpi = "3"},
         kLetter,
         "/D /U /T /Z M=Letter S=24"},
        {"cpi=16.67", {.cpi = "16.67"}, kLetter, "/D /U /T /Z M=Letter W=4.32"},
        {"cpi at the ends of vantrel's range",
         {.cpi = "72", .lpi = "0.7201"},
         kLetter,
         "/D /U /T /Z M=Letter W=1 S=99.99"},
        {"cpi and lpi out of vantrel's range",
         {.cpi = "1000", .lpi = "0.5"},
         kLetter,
         "/D /U /T /Z M=Letter",
         "Unsupported cpi value 1000, using the default.\n"
         "Unsupported lpi value 0.5, using the default.\n"},
        {"cpi that is no number",
         {.cpi = "abc"},
         kLetter,
         "/D /U /T /Z M=Letter",
         "Unsupported cpi value abc, using the default.\n"},
        {"cpi with a unit",
         {.cpi = "15cm"},
         kLetter,
         "/D /U /T /Z M=Letter",
         "Unsupported cpi value 15cm, using the default.\n"},
        {"cpi=0 and lpi=0",
         {.cpi = "0", .lpi = "0"},
         kLetter,
         "/D /U /T /Z M=Letter",
         "Unsupported cpi value 0, using the default.\n"
         "Unsupported lpi value 0, using the default.\n"},
        {"cpi=-12",
         {.cpi = "-12"},
         kLetter,
         "/D /U /T /Z M=Letter",
         "Unsupported cpi value -12, using the default.\n"},
        {"cpi empty",
         {.cpi = ""},
         kLetter,
         "/D /U /T /Z M=Letter",
         "Unsupported cpi value , using the default.\n"},

        {"the printer's margins, where wider than 18 pt",
         {},
         kA4Margins,
         "/D /U /T /Z M=A4 E=18,18,30,20"},
        {"the printer's margins turn with the text",
         {.landscape = "true"},
         kA4Margins,
         "/D /U /T /Z M=A4 /L /O E=20,30,18,18"},
        {"and the other way",
         {.orientation_requested = "5"},
         kA4Margins,
         "/D /U /T /Z M=A4 /R /O E=30,20,18,18"},
        {"page margins from the paper's edge",
         {.page_left = "72", .page_right = "36", .page_top = "54", .page_bottom = "90"},
         kA4Margins,
         "/D /U /T /Z M=A4 E=72,36,54,90"},
        {"page margins inside the printer's never go closer",
         {.page_left = "0", .page_right = "5", .page_top = "10", .page_bottom = "19.5"},
         kA4Margins,
         "/D /U /T /Z M=A4 E=18,18,30,20"},
        {"a fraction of a point more is a point more",
         {.page_left = "72.2", .page_bottom = "36.0000001"},
         kLetter,
         "/D /U /T /Z M=Letter E=73,18,18,36"},
        {"page margins are the text's, in landscape too",
         {.landscape = "true", .page_left = "72"},
         kLetter,
         "/D /U /T /Z M=Letter /L /O E=72,18,18,18"},
        {"page margins without a paper", {.page_top = "100"}, {}, "/D /U /T /Z E=18,18,100,18"},
        {"a page margin that is no number",
         {.page_left = "1in", .page_top = "-5"},
         kLetter,
         "/D /U /T /Z M=Letter",
         "Unsupported page-left value 1in, using the default.\n"
         "Unsupported page-top value -5, using the default.\n"},
        {"a margin wider than the paper",
         {.page_left = "700"},
         kLetter,
         "/D /U /T /Z M=Letter",
         "Unsupported page-left value 700, using the default.\n"},
        {"margins that leave less than an inch across: the other axis stays",
         {.page_left = "300", .page_right = "250", .page_top = "300"},
         kLetter,
         "/D /U /T /Z M=Letter E=18,18,300,18",
         "Unsupported page-left value 300, using the default.\n"
         "Unsupported page-right value 250, using the default.\n"},
        {"an inch across is enough",
         {.page_left = "300", .page_right = "222"},
         kLetter,
         "/D /U /T /Z M=Letter E=300,222,18,18"},
        {"the printer's margins count on the other axis too",
         {.page_top = "751"},
         kA4Margins,
         "/D /U /T /Z M=A4 E=18,18,30,20",
         "Unsupported page-top value 751, using the default.\n"},
        {"landscape: the paper's width is down",
         {.landscape = "true", .page_top = "600"},
         kLetter,
         "/D /U /T /Z M=Letter /L /O",
         "Unsupported page-top value 600, using the default.\n"},
        {"portrait: the same margin fits",
         {.page_top = "600"},
         kLetter,
         "/D /U /T /Z M=Letter E=18,18,600,18"},
        {"a paper known by its name alone",
         {.page_right = "600"},
         {false, "a4"},
         "/D /U /T /Z M=A4",
         "Unsupported page-right value 600, using the default.\n"},

        {"prettyprint", {.prettyprint = "true"}, kLetter, "/D /U /T /Z M=Letter /H H=report.txt"},
        {"noprettyprint", {.prettyprint = "false"}, kLetter, "/D /U /T /Z M=Letter"},

        {"columns=2", {.columns = "2"}, kLetter, "/D /U /T /Z M=Letter C=2"},
        {"columns=4 after the pitch, before the header",
         {.cpi = "12", .prettyprint = "yes", .columns = "4"},
         kLetter,
         "/D /U /T /Z M=Letter W=6 C=4 /H H=report.txt"},
        {"columns=1 is the default", {.columns = "1"}, kLetter, "/D /U /T /Z M=Letter"},
        {"columns beyond vantrel's four",
         {.columns = "5"},
         kLetter,
         "/D /U /T /Z M=Letter",
         "Unsupported columns value 5, using the default.\n"},
        {"columns that are no count",
         {.columns = "02"},
         kLetter,
         "/D /U /T /Z M=Letter",
         "Unsupported columns value 02, using the default.\n"},
        {"columns=0",
         {.columns = "0"},
         kLetter,
         "/D /U /T /Z M=Letter",
         "Unsupported columns value 0, using the default.\n"},
        {"columns=two",
         {.columns = "two"},
         kLetter,
         "/D /U /T /Z M=Letter",
         "Unsupported columns value two, using the default.\n"},
    };
    for (const MappingCase& c : cases) {
        // Title and final type are the same for every case: the title shows up as H=report.txt
        // when a header is asked for, and the PostScript queue is why the turned cases expect /O.
        const FilterJob job{c.options, c.paper, "report.txt", kPostScriptQueue};
        const FilterSwitches mapped = vantrel_switches(job);
        // EXPECT rather than ASSERT lets the remaining cases run after a failure, and `what` tells
        // which one failed. One side is a std::string, so the texts are compared and not the
        // pointers.
        EXPECT_EQ(c.switches, joined(mapped.switches)) << c.what;
        EXPECT_EQ(c.unsupported, messages(mapped)) << c.what;
    }
}

// pstops turns the pages for landscape on a PostScript queue; through PDF,
// to raster or a printer's language, or outside CUPS nothing follows that
// would, and the job turns them itself. pdftopdf and Ghostscript may turn
// such a sheet again either way: each side keeps the wider of the
// printer's two edges it may come to.
TEST(CupsOptions, TurnsThePagesWhereNoPstopsFollows) {
    // The final type of the queue and the switch it adds to a turned job. Only the CUPS PostScript
    // type adds one; plain application/postscript and an empty type do not.
    const std::pair<const char*, const char*> chains[] = {
        {kPostScriptQueue, "/O"},
        {"image/pwg-raster", ""},
        {"application/vnd.cups-raster", ""},
        {"application/vnd.cups-pdf", ""},
        {"application/pdf", ""},
        {"application/postscript", ""},
        {"printer/queue", ""},
        {"", ""},
    };
    // Both ways of asking for landscape, and the turn in the other direction, so that /O is seen
    // to depend on the final type and not on how the turn was requested.
    const std::pair<LayoutOptions, const char*> turns[] = {
        {{.landscape = "true"}, "/L"},
        {{.orientation_requested = "4"}, "/L"},
        {{.orientation_requested = "5"}, "/R"},
    };
    for (const auto& [final_type, spooler] : chains) {
        for (const auto& [options, turn] : turns) {
            // kLetter is markable to its edges, so no E= appears and only the turn and /O can
            // differ.
            const FilterJob job{options, kLetter, "report.txt", final_type};
            // An empty `spooler` adds neither the switch nor its blank, so the text ends in "/L"
            // or "/R" alone.
            const std::string want = std::string("/D /U /T /Z M=Letter ") + turn +
                                     (*spooler != '\0' ? std::string(" ") + spooler : "");
            EXPECT_EQ(want, joined(vantrel_switches(job).switches)) << final_type << " " << turn;
        }
        const FilterJob printer{{.landscape = "yes"}, kA4Margins, "report.txt", final_type};
        // With /O the direction is settled and the sides keep their own edges, 20 and 30. Without
        // it the sheet may come out either way up, so both sides take the wider one, 30. The
        // paper's left and right margins of 12 become the text's top and bottom and rise to 18.
        EXPECT_EQ(std::string("/D /U /T /Z M=A4 /L") +
                      (*spooler != '\0' ? " /O E=20,30,18,18" : " E=30,30,18,18"),
                  joined(vantrel_switches(printer).switches))
            << final_type << ": the printer's margins";
        // A job that is not turned gets the same switches for every final type.
        const FilterJob portrait{{}, kLetter, "report.txt", final_type};
        EXPECT_EQ("/D /U /T /Z M=Letter", joined(vantrel_switches(portrait).switches))
            << final_type;
    }
}

// The title goes to vantrel as it is, as one argument: no shell and no
// option reading sees it apart.
TEST(CupsOptions, TitleIsOneArgument) {
    // QueuePaper{}, not {}: g++ 12 at -O3 takes the paper's name, built
    // in place from {}, for uninitialised (-Wmaybe-uninitialized).
    const FilterJob job{{.prettyprint = "yes"}, QueuePaper{}, "/L T=9 $(touch x) \"q\""};
    const std::vector<std::string> switches = vantrel_switches(job).switches;
    // Stops the test here if there are no switches, since back() on an empty vector is undefined.
    ASSERT_FALSE(switches.empty());
    // The last element must hold the entire title, blanks and quotes included. Comparing the
    // joined text would not do, as a title split at its blanks would read the same.
    EXPECT_EQ("H=/L T=9 $(touch x) \"q\"", switches.back());
}

}  // namespace
