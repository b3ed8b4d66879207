// The VANTREL variable: switches and options read before the command
// line's, refused with its name when an entry is bad, and left unread by
// /I, which gives the classic job back byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/byte_strings.h"
#include "tests/support/console_texts.h"
#include "tests/support/program_folder.h"
#include "tests/support/worked_examples.h"

namespace {

using examples::kFirstInput;
using examples::kFirstJob;
using examples::kTinyProlog;

class Environment : public testing::Test, public ProgramFolder {
   protected:
    void SetUp() override {
        write_file(prolog(), kTinyProlog);
        write_file(work("in.txt"), kFirstInput);
        setenv("PAPERSIZE", "letter", 1);
        unsetenv("PAPERCONF");
    }
    void TearDown() override { unsetenv("VANTREL"); }

    // The run with `variable` as VANTREL; unset when null.
    Outcome run_with(const char* variable, const std::vector<std::string>& args) const {
        if (variable == nullptr)
            unsetenv("VANTREL");
        else
            setenv("VANTREL", variable, 1);
        return run(args);
    }
};

// The lines of a structured job that tell its paper and its setup's
// switches, in the order they come.
std::string paper_of(const std::string& job) {
    const std::size_t at = job.find("%%DocumentMedia: ");
    if (at == std::string::npos) return "(no paper)";
    return job.substr(at, job.find("\r\n", at) - at);
}

// Unset, empty or blank, the variable changes nothing; with /I it is not
// read at all: the classic job, byte for byte.
TEST_F(Environment, UnsetEmptyOrIgnoredGivesTheClassicJob) {
    const struct {
        const char* variable;
        std::vector<std::string> args;
    } cases[] = {
        {nullptr, {"in.txt", "out.ps"}},
        {"", {"in.txt", "out.ps"}},
        {" \t ", {"in.txt", "out.ps"}},
        {"/D /H M=A4 C=2 /N /B /U T=8", {"in.txt", "out.ps", "/I"}},
        {"/Q junk", {"in.txt", "out.ps", "/i"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable == nullptr ? "(unset)" : c.variable);
        const Outcome outcome = run_with(c.variable, c.args);
        EXPECT_EQ(0, outcome.status);
        EXPECT_BYTES_EQ(console_written("out.ps"), outcome.out);
        EXPECT_BYTES_EQ(kFirstJob, read_file(work("out.ps")));
    }
}

// The variable's switches add to the command line's; of a value option
// the command line's counts, the variable's where the line has none.
TEST_F(Environment, DefaultsUnderTheCommandLine) {
    const struct {
        const char* variable;
        std::vector<std::string> options;
        const char* paper;
    } cases[] = {
        {"/D M=A4", {}, "%%DocumentMedia: a4 595 842 0 () ()"},
        {"/D M=A4", {"M=Letter"}, "%%DocumentMedia: letter 612 792 0 () ()"},
        {"m=a5", {"/D"}, "%%DocumentMedia: a5 420 595 0 () ()"},
        {"/D", {}, "%%DocumentMedia: letter 612 792 0 () ()"},
        {"M=A4", {"/I"}, "(no paper)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        std::vector<std::string> args = {"in.txt", "out.ps"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome outcome = run_with(c.variable, args);
        EXPECT_EQ(0, outcome.status) << escape_bytes(outcome.out);
        EXPECT_BYTES_EQ(c.paper, paper_of(read_file(work("out.ps"))));
    }
    // Switches from both: /H from the variable, a title from the line.
    ASSERT_EQ(0, run_with("/H", {"in.txt", "out.ps", "H=Notes"}).status);
    EXPECT_NE(std::string::npos, read_file(work("out.ps")).find("(Notes)"));
}

// A bad entry refuses the run with a message that names VANTREL, before
// any file is touched, even where the command line would override it.
TEST_F(Environment, BadEntryIsRefusedAndNamed) {
    const struct {
        const char* variable;
        std::vector<std::string> options;
        std::string message;
    } cases[] = {
        {"/Q", {}, console_unknown_environment_option("/Q")},
        {"/D out.ps", {}, console_unknown_environment_option("out.ps")},
        {"/I", {}, console_unknown_environment_option("/I")},
        // No quoting: a blank ends the title, and the rest is no option.
        {"H=\"My Notes\"", {}, console_unknown_environment_option("Notes\"")},
        {"/D T=2", {}, console_bad_tab() + console_set_in_environment("T=2")},
        {"T=2", {"T=5"}, console_bad_tab() + console_set_in_environment("T=2")},
        {"C=9", {}, console_bad_columns() + console_set_in_environment("C=9")},
        {"N=x", {"/N"}, console_bad_number_every() + console_set_in_environment("N=x")},
        {"M=A99", {"M=A4"}, console_unknown_paper("A99") + console_set_in_environment("M=A99")},
        // The variable is read first; the command line's own refusal is
        // its own.
        {"/Q", {"/X"}, console_unknown_environment_option("/Q")},
        {"/D", {"/X"}, console_unknown_option("/X")},
        {"M=A4", {"C=5"}, console_bad_columns()},
    };
    write_file(work("keep.ps"), "precious");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        for (const char* output : {"keep.ps", "new.ps"}) {
            std::vector<std::string> args = {"in.txt", output};
            args.insert(args.end(), c.options.begin(), c.options.end());
            const Outcome outcome = run_with(c.variable, args);
            EXPECT_EQ(1, outcome.status);
            EXPECT_BYTES_EQ(c.message, outcome.out);
            EXPECT_EQ("", outcome.err);
        }
    }
    EXPECT_EQ("precious", read_file(work("keep.ps")));
    EXPECT_FALSE(file_exists(work("new.ps")));
}

}  // namespace
