// Runs the built program in a folder of its own, with a tiny prolog beside
// it, and checks the console bytes, the exit status and the files left.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/byte_strings.h"
#include "tests/support/console_texts.h"
#include "tests/support/program_folder.h"
#include "tests/support/worked_examples.h"

namespace {

using examples::kDefaultSetup;
using examples::kFirstBody;
using examples::kFirstInput;
using examples::kFirstJob;
using examples::kOptionsJob;
using examples::kTinyProlog;

class Program : public testing::Test, public ProgramFolder {
   protected:
    void SetUp() override {
        write_file(prolog(), kTinyProlog);
        write_file(work("in.txt"), kFirstInput);
    }
};

TEST_F(Program, WritesTheJobAndSaysWhere) {
    const Outcome outcome = run({"in.txt", "out.ps"});
    EXPECT_EQ(0, outcome.status);
    EXPECT_BYTES_EQ(console_written("out.ps"), outcome.out);
    EXPECT_EQ("", outcome.err);
    EXPECT_BYTES_EQ(kFirstJob, read_file(work("out.ps")));
}

// `vantrel *.txt` in a folder with three texts: the third name is no
// option, and the second, which holds text, must not become the job.
TEST_F(Program, GlobOfThreeFilesIsRefusedAndTouchesNoFile) {
    write_file(work("b.txt"), "text of b\r\n");
    write_file(work("c.txt"), "text of c\r\n");
    const Outcome outcome = run({"in.txt", "b.txt", "c.txt"});
    EXPECT_EQ(1, outcome.status);
    EXPECT_BYTES_EQ(console_unknown_option("c.txt"), outcome.out);
    EXPECT_EQ("", outcome.err);
    EXPECT_BYTES_EQ("text of b\r\n", read_file(work("b.txt")));
    EXPECT_BYTES_EQ("text of c\r\n", read_file(work("c.txt")));
}

// One argument that is not a query itself, however near ("--HELP", "/??",
// "-?"), gets the classic usage text.
TEST_F(Program, ShortCommandLinePrintsTheUsage) {
    const std::vector<std::vector<std::string>> short_lines = {
        {}, {"in.txt"}, {"-v"}, {"--usage"}, {"--HELP"}, {"-"}, {"/"}, {"/??"}, {"-?"}, {"/h"}};
    for (const std::vector<std::string>& args : short_lines) {
        const Outcome outcome = run(args);
        EXPECT_EQ(1, outcome.status);
        EXPECT_BYTES_EQ(console_usage(), outcome.out);
        EXPECT_EQ("", outcome.err);
    }
}

TEST_F(Program, HelpAndVersionAloneAnswerOnStandardOutput) {
    const std::pair<const char*, std::string> cases[] = {
        {"--help", console_help()},
        {"-h", console_help()},
        {"/?", console_help()},
        {"--version", console_version()},
    };
    for (const auto& [arg, answer] : cases) {
        const Outcome outcome = run({arg});
        EXPECT_EQ(0, outcome.status) << arg;
        EXPECT_BYTES_EQ(answer, outcome.out);
        EXPECT_EQ("", outcome.err);
    }
}

// Only what follows the two names is an option: an input named F=9 and an
// output named T=2 are files.
TEST_F(Program, FileNamesThatLookLikeOptionsAreFiles) {
    write_file(work("F=9"), kFirstInput);
    const Outcome outcome = run({"F=9", "T=2"});
    EXPECT_EQ(0, outcome.status) << escape_bytes(outcome.out);
    EXPECT_BYTES_EQ(console_written("T=2"), outcome.out);
    EXPECT_BYTES_EQ(kFirstJob, read_file(work("T=2")));
}

// The first folder of an absolute path may begin with a switch letter
// (/lib, /cdrom): the path reaches the test folder from there, and the
// job must be the plain one. A letter with no such folder here is left out.
TEST_F(Program, AbsolutePathsAreNeverSwitches) {
    int tried = 0;
    for (const char letter : {'c', 'l', 'u', 't'}) {
        for (const auto& entry : std::filesystem::directory_iterator("/")) {
            const std::string name = entry.path().filename().string();
            std::error_code error;
            const std::filesystem::path real = std::filesystem::canonical(entry.path(), error);
            if (error || std::tolower(name[0]) != letter || !std::filesystem::is_directory(real) ||
                access(real.c_str(), X_OK) != 0)
                continue;
            std::string up = "/" + name;  // back to the root from the folder's real place
            for (auto part = real.begin(); ++part != real.end();) up += "/..";
            SCOPED_TRACE(up);
            const Outcome outcome = run({up + work("in.txt"), up + work("out.ps")});
            EXPECT_EQ(0, outcome.status) << escape_bytes(outcome.out);
            EXPECT_BYTES_EQ(kFirstJob, read_file(work("out.ps")));
            ++tried;
            break;
        }
    }
    if (tried == 0) GTEST_SKIP() << "no folder under / begins with C, L, U or T";
}

// A program saved as `my\vantrel` lies in bin/, beside its prolog: on
// Linux the backslash belongs to the file name.
TEST_F(Program, BackslashInItsNameIsNoSeparator) {
    const std::string odd = dir().file("bin/my\\vantrel");
    std::filesystem::copy_file(program(), odd);
    RunOptions options;
    options.cwd = work("");
    const Outcome outcome = run_program(odd, {"in.txt", "out.ps"}, options);
    EXPECT_EQ(0, outcome.status) << escape_bytes(outcome.out);
    EXPECT_BYTES_EQ(kFirstJob, read_file(work("out.ps")));
}

TEST_F(Program, FindsItsPrologThroughASymlinkAndABareName) {
    std::filesystem::create_directory(dir().file("path"));
    std::filesystem::create_symlink("../bin/vantrel", dir().file("path/vantrel"));
    RunOptions options;
    options.cwd = work("");
    options.argv0 = "vantrel";  // as a shell gives it after a PATH search
    const Outcome outcome = run_program(dir().file("path/vantrel"), {"in.txt", "out.ps"}, options);
    EXPECT_EQ(0, outcome.status) << escape_bytes(outcome.out);
    EXPECT_BYTES_EQ(kFirstJob, read_file(work("out.ps")));
}

// A Unix path begins with "/": the program's own path must not read as
// the switch it starts with, nor as a value option.
TEST_F(Program, ItsOwnPathIsNotAnOption) {
    for (const char* argv0 : {"/cfg/vantrel", "/lib/vantrel/vantrel", "F=9", "T=2/vantrel"}) {
        SCOPED_TRACE(argv0);
        RunOptions options;
        options.argv0 = argv0;
        const Outcome outcome = run({"in.txt", "out.ps"}, options);
        EXPECT_EQ(0, outcome.status) << escape_bytes(outcome.out);
        EXPECT_BYTES_EQ(kFirstJob, read_file(work("out.ps")));
    }
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> args;
    std::string message;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class Refusals : public Program, public testing::WithParamInterface<RefusalCase> {};

// Each refusal prints its message, ends with status 1 and leaves an
// existing file named as output as it was.
TEST_P(Refusals, PrintMessageAndLeaveOutputAlone) {
    write_file(work("keep.ps"), "precious");
    std::filesystem::create_directory(work("folder"));
    const Outcome outcome = run(GetParam().args);
    EXPECT_EQ(1, outcome.status);
    EXPECT_BYTES_EQ(GetParam().message, outcome.out);
    EXPECT_EQ("precious", read_file(work("keep.ps")));
    EXPECT_BYTES_EQ(kFirstInput, read_file(work("in.txt")));
}

INSTANTIATE_TEST_SUITE_P(
    Program, Refusals,
    testing::Values(
        RefusalCase{
            "MissingInput", {"missing.txt", "keep.ps"}, console_cannot_open_input("missing.txt")},
        RefusalCase{
            "SwitchBeforeNames", {"/L", "in.txt", "keep.ps"}, console_unknown_option("keep.ps")},
        RefusalCase{"AbsoluteInputUnderASwitchLetter",
                    {"/lx/in.txt", "keep.ps"},
                    console_cannot_open_input("/lx/in.txt")},
        RefusalCase{"AbsoluteOutputUnderASwitchLetter",
                    {"in.txt", "/cx/out.ps"},
                    console_cannot_open_output("/cx/out.ps")},
        RefusalCase{"FolderAsInput", {"folder", "keep.ps"}, console_cannot_open_input("folder")},
        RefusalCase{"FolderAsOutput", {"in.txt", "folder"}, console_cannot_open_output("folder")},
        RefusalCase{"MissingFolder",
                    {"in.txt", "no/such/out.ps"},
                    console_cannot_open_output("no/such/out.ps")},
        RefusalCase{"OutputIsInput", {"in.txt", "in.txt"}, console_output_is_input("in.txt")},
        RefusalCase{"OutputIsInputByAnotherPath",
                    {"in.txt", "./../work/in.txt"},
                    console_output_is_input("./../work/in.txt")},
        RefusalCase{"OutputIsProlog",
                    {"in.txt", "../bin/POSTSCRI.DLD"},
                    console_output_is_prolog("../bin/POSTSCRI.DLD")}),
    [](const testing::TestParamInfo<RefusalCase>& case_info) { return case_info.param.name; });

struct OptionRefusalCase {
    const char* name;
    std::vector<std::string> args;  // the output name is added after the first
    std::string message;
};

void PrintTo(const OptionRefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class OptionRefusals : public Program, public testing::WithParamInterface<OptionRefusalCase> {
   protected:
    Outcome run_with_output(const std::string& output) const {
        std::vector<std::string> args = GetParam().args;
        args.insert(args.begin() + 1, output);
        return run(args);
    }
};

// A refused option ends the run before any file is opened: an existing
// output keeps its content, a missing one is not created.
TEST_P(OptionRefusals, PrintMessageAndOpenNothing) {
    write_file(work("keep.ps"), "precious");
    for (const char* output : {"keep.ps", "new.ps"}) {
        const Outcome outcome = run_with_output(output);
        EXPECT_EQ(1, outcome.status) << output;
        EXPECT_BYTES_EQ(GetParam().message, outcome.out);
        EXPECT_EQ("", outcome.err);
    }
    EXPECT_EQ("precious", read_file(work("keep.ps")));
    EXPECT_FALSE(file_exists(work("new.ps")));
}

INSTANTIATE_TEST_SUITE_P(
    Program, OptionRefusals,
    testing::Values(
        OptionRefusalCase{"Tab", {"in.txt", "T=2"}, console_bad_tab()},
        OptionRefusalCase{"TabBeyond16Bits", {"in.txt", "t=65539"}, console_bad_tab()},
        OptionRefusalCase{"Font", {"in.txt", "F=4"}, console_bad_font()},
        OptionRefusalCase{
            "UnixFlagAfterTheNames", {"in.txt", "--help"}, console_unknown_option("--help")},
        OptionRefusalCase{"UnknownSwitch", {"in.txt", "/X"}, console_unknown_option("/X")},
        OptionRefusalCase{"StrayWord", {"in.txt", "/C", "junk"}, console_unknown_option("junk")},
        OptionRefusalCase{
            "UnknownAheadOfABadValue", {"in.txt", "T=2", "x", "y"}, console_unknown_option("x")},
        OptionRefusalCase{"PointSize", {"in.txt", "P=99.995"}, console_bad_point_size()},
        OptionRefusalCase{"PointSizeBeyondAFloat", {"in.txt", "P=1e39"}, console_bad_point_size()},
        OptionRefusalCase{"PageLength", {"in.txt", "/L", "L=9"}, console_bad_page_length()},
        OptionRefusalCase{
            "OnlyTheFirstInTheOrder", {"in.txt", "L=9", "P=0.5", "F=9", "T=2"}, console_bad_tab()},
        OptionRefusalCase{"ColumnWidth", {"in.txt", "W=100"}, console_bad_column_width()},
        OptionRefusalCase{
            "ColumnWidthBeyondAFloat", {"in.txt", "w=1e39"}, console_bad_column_width()},
        OptionRefusalCase{"LineSpacing", {"in.txt", "S=0.5"}, console_bad_line_spacing()},
        OptionRefusalCase{"Margin", {"in.txt", "E=17"}, console_bad_margins()},
        OptionRefusalCase{"MarginBeyondItsDigits", {"in.txt", "e=10000"}, console_bad_margins()},
        OptionRefusalCase{"TwoMargins", {"in.txt", "E=18,18"}, console_bad_margins()},
        OptionRefusalCase{"LayoutAfterTheClassicValues",
                          {"in.txt", "E=17", "S=0.5", "W=100", "L=9"},
                          console_bad_page_length()},
        OptionRefusalCase{"WidthSpacingMargins",
                          {"in.txt", "E=17", "S=0.5", "W=100"},
                          console_bad_column_width()},
        OptionRefusalCase{
            "MarginsBeforeThePaper", {"in.txt", "M=A99", "E=17"}, console_bad_margins()},
        OptionRefusalCase{"Columns", {"in.txt", "C=5"}, console_bad_columns()},
        OptionRefusalCase{"ColumnsNotANumber", {"in.txt", "c=x"}, console_bad_columns()},
        OptionRefusalCase{"NumberEvery", {"in.txt", "/N", "N=10000"}, console_bad_number_every()},
        OptionRefusalCase{"ListingAfterTheClassicValues",
                          {"in.txt", "N=x", "C=5", "M=A99", "P=100"},
                          console_bad_point_size()},
        OptionRefusalCase{"ListingAfterThePaper",
                          {"in.txt", "N=x", "C=5", "M=A99"},
                          console_unknown_paper("A99")},
        OptionRefusalCase{"ColumnsBeforeNumbers", {"in.txt", "N=x", "C=5"}, console_bad_columns()},
        OptionRefusalCase{
            "IgnoreSwitchIsNoValue", {"in.txt", "I=1"}, console_unknown_option("I=1")}),
    [](const testing::TestParamInfo<OptionRefusalCase>& case_info) {
        return case_info.param.name;
    });

TEST_F(Program, OptionsShapeTheJob) {
    const Outcome outcome = run({"in.txt", "out.ps", "/L", "/C", "F=2", "P=9.5", "T=4"});
    EXPECT_EQ(0, outcome.status);
    EXPECT_BYTES_EQ(console_written("out.ps"), outcome.out);
    EXPECT_BYTES_EQ(kOptionsJob, read_file(work("out.ps")));
}

// /U reads the text as UTF-8 and /T puts tabs on stops, T= apart or 8,
// in either case and with anything after the letter.
TEST_F(Program, Utf8TextAndTabStopsShapeTheJob) {
    write_file(work("names.txt"), "\xEF\xBB\xBFname\tsum\r\nR\xC3\xA9my\t5 \xE2\x82\xAC\r\n");
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"/U", "/T"}, "(name    sum)show\r\nCRLF\r\n(R\\351my    5 \\200)show\r\nCRLF\r\n"},
        {{"/tabs", "T=5", "/utf-8"},
         "(name sum)show\r\nCRLF\r\n(R\\351my 5 \\200)show\r\nCRLF\r\n"},
        {{"/U"}, "(name   sum)show\r\nCRLF\r\n(R\\351my   5 \\200)show\r\nCRLF\r\n"},
        {{"/T"}, "(***name sum)show\r\nCRLF\r\n(R**my   5 ***)show\r\nCRLF\r\n"},
    };
    for (const auto& [options, body] : cases) {
        std::vector<std::string> args = {"names.txt", "out.ps"};
        args.insert(args.end(), options.begin(), options.end());
        const Outcome outcome = run(args);
        EXPECT_EQ(0, outcome.status) << options.front();
        EXPECT_BYTES_EQ(console_written("out.ps"), outcome.out);
        EXPECT_BYTES_EQ(kTinyProlog + kDefaultSetup + body + "()show\r\nFF \r\n\x04",
                        read_file(work("out.ps")))
            << options.front();
    }
}

// The point size as typed, read into a float and printed with two
// decimals, exact halves rounded upward.
TEST_F(Program, PointSizeLineShowsTheStoredFloat) {
    const std::pair<const char*, const char*> cases[] = {
        {"12", "12.00"},    {"9.5", " 9.50"},   {"10.125", "10.13"}, {"2.675", " 2.67"},
        {"9.999", "10.00"}, {"99.99", "99.99"}, {"1", " 1.00"},
    };
    for (const auto& [typed, printed] : cases) {
        const Outcome outcome = run({"in.txt", "out.ps", std::string("P=") + typed});
        EXPECT_EQ(0, outcome.status) << typed;
        EXPECT_BYTES_EQ(kTinyProlog + kDefaultSetup + "/CurPoint " + printed +
                            " def\r\nNewFont\r\n" + kFirstBody,
                        read_file(work("out.ps")));
    }
}

TEST_F(Program, OutputThatIsTheInputThroughLinksIsRefused) {
    std::filesystem::create_hard_link(work("in.txt"), work("hard.txt"));
    std::filesystem::create_symlink("in.txt", work("soft.txt"));
    for (const char* output : {"hard.txt", "soft.txt"}) {
        const Outcome outcome = run({"in.txt", output});
        EXPECT_EQ(1, outcome.status);
        EXPECT_BYTES_EQ(console_output_is_input(output), outcome.out);
        EXPECT_BYTES_EQ(kFirstInput, read_file(work("in.txt")));
    }
}

// A prolog that cannot be opened ends the run before the output loses
// anything: an existing output keeps its bytes and no new one is made.
TEST_F(Program, PrologThatCannotBeOpenedLeavesTheOutputAlone) {
    const std::string old_job = "old job\r\n\x04";
    write_file(work("old.ps"), old_job);
    for (const bool folder : {false, true}) {
        std::filesystem::remove(prolog());
        if (folder) std::filesystem::create_directory(prolog());
        for (const char* output : {"old.ps", "new.ps"}) {
            SCOPED_TRACE(std::string(output) + (folder ? ", prolog a folder" : ", no prolog"));
            const Outcome outcome = run({"in.txt", output});
            EXPECT_EQ(1, outcome.status);
            EXPECT_BYTES_EQ(console_cannot_open_prolog(prolog()), outcome.out);
        }
        EXPECT_BYTES_EQ(old_job, read_file(work("old.ps")));
        EXPECT_FALSE(file_exists(work("new.ps")));
    }
    // The earlier messages keep their place ahead of the prolog's.
    const std::pair<const char*, std::string> earlier[] = {
        {"no/such/out.ps", console_cannot_open_output("no/such/out.ps")},
        {"in.txt", console_output_is_input("in.txt")},
    };
    for (const auto& [output, message] : earlier) {
        const Outcome outcome = run({"in.txt", output});
        EXPECT_EQ(1, outcome.status);
        EXPECT_BYTES_EQ(message, outcome.out);
    }
    EXPECT_BYTES_EQ(kFirstInput, read_file(work("in.txt")));
}

TEST_F(Program, FullDeviceIsAFailure) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    const Outcome outcome = run({"in.txt", "/dev/full"});
    EXPECT_EQ(1, outcome.status);
    EXPECT_BYTES_EQ(console_cannot_write("/dev/full"), outcome.out);
}

TEST_F(Program, ReadErrorsAreFailures) {
    // /proc/self/mem opens but cannot be read at offset 0.
    Outcome outcome = run({"/proc/self/mem", "out.ps"});
    EXPECT_EQ(1, outcome.status);
    EXPECT_BYTES_EQ(console_cannot_read("/proc/self/mem"), outcome.out);

    std::filesystem::remove(prolog());
    std::filesystem::create_symlink("/proc/self/mem", prolog());
    outcome = run({"in.txt", "out.ps"});
    EXPECT_EQ(1, outcome.status);
    EXPECT_BYTES_EQ(console_cannot_read(prolog()), outcome.out);
}

// A job sent through standard output must hold nothing but the job.
TEST_F(Program, JobOnStandardOutputSendsMessagesToStandardError) {
    RunOptions options;
    options.stdout_file = work("piped.ps");
    const Outcome outcome = run({"in.txt", "/dev/stdout"}, options);
    EXPECT_EQ(0, outcome.status);
    EXPECT_BYTES_EQ(kFirstJob, outcome.out);
    EXPECT_BYTES_EQ(console_written("/dev/stdout"), outcome.err);
}

TEST_F(Program, NullDeviceTakesTheJob) {
    const Outcome outcome = run({"in.txt", "/dev/null"});
    EXPECT_EQ(0, outcome.status);
    EXPECT_BYTES_EQ(console_written("/dev/null"), outcome.out);
}

}  // namespace
