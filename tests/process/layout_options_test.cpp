// The layout options of structured jobs (E=, S=, W=, /R, /O), as the CUPS
// filter passes them: the setup lines that tell the prolog, and the rows
// and sheets that the program lays out with them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/byte_strings.h"
#include "tests/support/program_folder.h"

namespace {

class LayoutOptions : public testing::Test, public ProgramFolder {
   protected:
    void SetUp() override {
        write_file(prolog(), "%!PS\r\n/p 1 def\r\n");
        setenv("PAPERSIZE", "letter", 1);
        unsetenv("PAPERCONF");
    }

    // The job for `input` with `options`; empty when the run failed.
    std::string job(const std::vector<std::string>& options, const std::string& input) const {
        write_file(work("in.txt"), input);
        std::vector<std::string> args = {"in.txt", "out.ps"};
        args.insert(args.end(), options.begin(), options.end());
        if (run(args).status != 0) return {};
        return read_file(work("out.ps"));
    }
};

// The lines between %%BeginSetup's feature and %%EndSetup.
std::string setup_of(const std::string& job) {
    const std::size_t start = job.find("%%EndFeature\r\n");
    const std::size_t end = job.find("%%EndSetup\r\n");
    if (start == std::string::npos || end == std::string::npos) return "(no setup)";
    return job.substr(start + 14, end - start - 14);
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST_F(LayoutOptions, SetupLines) {
    struct Case {
        std::vector<std::string> options;
        const char* setup;
    };
    // The sheet line: the turn, where rows start and end, the first
    // baseline, the lead, the size, the font's width, the header's size and
    // rows.
    const Case cases[] = {
        {{"/D"},
         "612 792 DInit\r\nNorm\r\n1FONT\r\n0 18.36 593.64 764 12.00 12.00 0.9987 9.588 0 "
         "Sheet\r\n"},
        {{"E=72,36,54,90"},
         "612 792 DInit\r\nNorm\r\n1FONT\r\n0 72.36 575.64 728 12.00 12.00 0.8737 8.388 0 "
         "Sheet\r\n"},
        {{"S=9", "P=9"},
         "612 792 DInit\r\nNorm\r\n1FONT\r\n/CurPoint  9.00 def\r\nNewFont\r\n"
         "0 18.27 593.73 766.475 9.00 9.00 0.9991 7.1933 0 Sheet\r\n"},
        {{"W=4.235"},
         "612 792 DInit\r\nNorm\r\n1FONT\r\n0 18.36 593.64 764 12.00 12.00 0.5889 5.6533 0 "
         "Sheet\r\n"},
        {{"/R"},
         "612 792 DInit\r\nNorm\r\n1FONT\r\n2 18.36 773.64 584 12.00 12.00 1 9.6 0 Sheet\r\n"},
        {{"/L", "/O"},
         "612 792 DInit\r\nNorm\r\n1FONT\r\n0 18.36 773.64 584 12.00 12.00 1 9.6 0 Sheet\r\n"},
        // Without a turn the spooler has nothing to turn.
        {{"/O"},
         "612 792 DInit\r\nNorm\r\n1FONT\r\n0 18.36 593.64 764 12.00 12.00 0.9987 9.588 0 "
         "Sheet\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options[0]);
        EXPECT_BYTES_EQ(c.setup, setup_of(job(c.options, "x\n")));
    }
}

// 200 lines of 100 characters on Letter: 12 characters per inch make the
// lines fit in one row of 95 columns, 8 lines per inch put 84 rows on a
// sheet; margins of 90 and 108 points leave 49 rows.
TEST_F(LayoutOptions, RowsAndSheets) {
    std::string text;
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    for (std::size_t n = 0; n < 200; ++n) text += std::string(100, letters[n % 26]) + "\n";
    struct Case {
        std::vector<std::string> options;
        std::size_t sheets;
        std::size_t wrapped_rows;
    };
    const Case cases[] = {
        {{"/D"}, 7, 200},                      // 400 rows, 63 a sheet
        {{"W=6"}, 7, 200},                     // 95 columns: still cut
        {{"W=5.5"}, 4, 0},                     // 104 columns
        {{"W=5.5", "S=9"}, 3, 0},              // 84 rows a sheet
        {{"W=5.5", "E=18,18,90,108"}, 5, 0},   // (792 - 198) / 12 = 49
        {{"W=5.5", "/L", "/O", "S=9"}, 4, 0},  // 64 rows across, 143 columns
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options[0] + (c.options.size() > 1 ? " " + c.options[1] : ""));
        const std::string out = job(c.options, text);
        EXPECT_EQ(c.sheets, count(out, "%%Page: "));
        EXPECT_EQ(c.wrapped_rows, count(out, ")W\r\n"));
    }
}

}  // namespace
