// The CUPS filter as CUPS runs it, from an installed layout: the filter in
// lib/cups/filter, the program, its prolog and the filter's option reader
// in lib/vantrel. A filter
// started without one of its standard streams must end, and say why.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/byte_strings.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/worked_examples.h"

namespace {

// Long enough for a run that works, short enough for one that hangs.
constexpr unsigned kHangLimit = 20;

class Filter : public testing::Test {
   protected:
    void SetUp() override {
        std::filesystem::create_directories(root_.file("lib/cups/filter"));
        std::filesystem::create_directories(root_.file("lib/vantrel"));
        std::filesystem::copy_file(VANTREL_FILTER, filter());
        std::filesystem::copy_file(VANTREL_BINARY, root_.file("lib/vantrel/vantrel"));
        std::filesystem::copy_file(VANTREL_SWITCHES,
                                   root_.file("lib/vantrel/vantrel-cups-switches"));
        write_file(root_.file("lib/vantrel/POSTSCRI.DLD"), examples::kTinyProlog);
        write_file(root_.file("in.txt"), examples::kFirstInput);
    }

    std::string filter() const { return root_.file("lib/cups/filter/vantreltops"); }
    // job-id user title copies options [file]
    Outcome run(std::vector<std::string> args, const std::vector<int>& closed) const {
        args.insert(args.begin(), {"1", "user", "title", "1", ""});
        RunOptions options;
        options.closed_fds = closed;
        options.time_limit = kHangLimit;
        return run_program(filter(), args, options);
    }

    TempDir root_;
};

// `vantreltops 1 u t 1 '' <&-` once read vantrel's own messages back as
// the text and never ended.
TEST_F(Filter, ClosedStreamThatItNeedsEndsTheJob) {
    const std::pair<int, std::string> cases[] = {
        {0, "ERROR: vantrel filter: no text: standard input is closed\n"},
        {1, "ERROR: vantrel filter: no place for the job: standard output is closed\n"},
    };
    for (const auto& [fd, message] : cases) {
        SCOPED_TRACE(fd);
        const Outcome outcome = run({}, {fd});
        EXPECT_EQ(1, outcome.status);
        EXPECT_BYTES_EQ(message, outcome.err);
        EXPECT_EQ("", outcome.out);
    }
}

// With the text in a named file, standard input is not needed.
TEST_F(Filter, NamedFileNeedsNoStandardInput) {
    const Outcome open = run({root_.file("in.txt")}, {});
    const Outcome closed = run({root_.file("in.txt")}, {0});
    EXPECT_EQ(0, open.status);
    EXPECT_EQ(0, closed.status);
    EXPECT_NE("", open.out);
    EXPECT_BYTES_EQ(open.out, closed.out);
    EXPECT_BYTES_EQ(open.err, closed.err);
}

}  // namespace
