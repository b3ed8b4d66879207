// The switches that the CUPS filter asks vantrel for, from the job's
// options and the queue's paper.
#include "cups/filter_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string joined(const std::vector<std::string>& switches) {
    std::string text;
    for (const std::string& s : switches) text += (text.empty() ? "" : " ") + s;
    return text;
}

// Letter with the whole sheet markable, and A4 with a printer's margins:
// 12 pt left and right, 20 pt at the bottom, 30 pt at the top.
const QueuePaper kLetter{true, "Letter", 612, 792, 0, 0, 612, 792};
const QueuePaper kA4Margins{true, "A4", 595, 842, 12, 20, 583, 812};

struct MappingCase {
    const char* what;
    LayoutOptions options;
    QueuePaper paper;
    const char* switches;
};

TEST(CupsOptions, MapOntoVantrelSwitches) {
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
        {"cpi out of vantrel's range", {.cpi = "1000"}, kLetter, "/D /U /T /Z M=Letter W=1"},
        {"cpi that is no number", {.cpi = "abc"}, kLetter, "/D /U /T /Z M=Letter"},
        {"cpi with a unit", {.cpi = "15cm"}, kLetter, "/D /U /T /Z M=Letter"},
        {"cpi=0", {.cpi = "0"}, kLetter, "/D /U /T /Z M=Letter"},
        {"cpi=-12", {.cpi = "-12"}, kLetter, "/D /U /T /Z M=Letter"},
        {"cpi empty", {.cpi = ""}, kLetter, "/D /U /T /Z M=Letter"},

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
        {"a page margin that is no number", {.page_left = "1in"}, kLetter, "/D /U /T /Z M=Letter"},

        {"prettyprint", {.prettyprint = "true"}, kLetter, "/D /U /T /Z M=Letter /H H=report.txt"},
        {"noprettyprint", {.prettyprint = "false"}, kLetter, "/D /U /T /Z M=Letter"},
    };
    for (const MappingCase& c : cases) {
        const FilterJob job{c.options, c.paper, "report.txt"};
        EXPECT_EQ(c.switches, joined(vantrel_switches(job))) << c.what;
    }
}

// The title goes to vantrel as it is, as one argument: no shell and no
// option reading sees it apart.
TEST(CupsOptions, TitleIsOneArgument) {
    // QueuePaper{}, not {}: g++ 12 at -O3 takes the paper's name, built
    // in place from {}, for uninitialised (-Wmaybe-uninitialized).
    const FilterJob job{{.prettyprint = "yes"}, QueuePaper{}, "/L T=9 $(touch x) \"q\""};
    const std::vector<std::string> switches = vantrel_switches(job);
    ASSERT_FALSE(switches.empty());
    EXPECT_EQ("H=/L T=9 $(touch x) \"q\"", switches.back());
}

}  // namespace
