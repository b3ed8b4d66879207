// The standard streams as a shell sets them up: "-" and the /dev and /proc
// names of descriptors 0 and 1 are taken as they are, at the shell's
// offset and never cut, and a closed descriptor neither receives a file of
// the job nor lets console text into one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/byte_strings.h"
#include "tests/support/console_texts.h"
#include "tests/support/descriptor.h"
#include "tests/support/program_folder.h"
#include "tests/support/reference_job.h"
#include "tests/support/worked_examples.h"

namespace {

using examples::kFirstInput;
using examples::kTinyProlog;

const char* const kOutputNames[] = {"-", "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"};
const char* const kInputNames[] = {"-", "/dev/stdin", "/dev/fd/0", "/proc/self/fd/0"};

std::string job_of(const std::string& input) {
    return reference_job(kTinyProlog, input, JobSettings{});
}

class StandardStreams : public testing::Test, public ProgramFolder {
   protected:
    void SetUp() override {
        write_file(prolog(), kTinyProlog);
        write_file(work("in.txt"), kFirstInput);
    }
};

// `vantrel doc.txt /dev/stdout >> jobs.ps` appends, and in
// `{ printf HEADER; vantrel doc.txt - ; } > job.ps` the header stays.
TEST_F(StandardStreams, OutputGoesOnAtTheShellsOffset) {
    const std::string earlier = "%!\r\nearlier job\r\n\x04";
    for (const char* name : kOutputNames) {
        SCOPED_TRACE(name);
        write_file(work("jobs.ps"), earlier);
        write_file(work("header.ps"), "");
        {
            const Descriptor append(work("jobs.ps"), O_WRONLY | O_APPEND);
            RunOptions options;
            options.stdout_fd = append.get();
            const Outcome outcome = run({"in.txt", name}, options);
            EXPECT_EQ(0, outcome.status);
            EXPECT_BYTES_EQ(console_written(name), outcome.err);
        }
        {
            const Descriptor cut(work("header.ps"), O_WRONLY | O_TRUNC);
            ASSERT_EQ(9, write(cut.get(), "@PJL JOB\n", 9));
            RunOptions options;
            options.stdout_fd = cut.get();
            EXPECT_EQ(0, run({"in.txt", name}, options).status);
        }
        EXPECT_BYTES_EQ(earlier + job_of(kFirstInput), read_file(work("jobs.ps")));
        EXPECT_BYTES_EQ("@PJL JOB\n" + job_of(kFirstInput), read_file(work("header.ps")));
    }
}

// A socket cannot be opened by name; its descriptor is written as it is.
TEST_F(StandardStreams, SocketAsStandardOutputTakesTheJob) {
    for (const char* name : kOutputNames) {
        SCOPED_TRACE(name);
        RunOptions options;
        options.stdout_socket = true;
        const Outcome outcome = run({"in.txt", name}, options);
        EXPECT_EQ(0, outcome.status);
        EXPECT_BYTES_EQ(job_of(kFirstInput), outcome.out);
        EXPECT_BYTES_EQ(console_written(name), outcome.err);
    }
}

// `{ read header; vantrel - out.ps; } < doc.txt` converts what is left.
TEST_F(StandardStreams, InputIsReadFromTheShellsOffset) {
    const std::string rest = "rest (of) the\r\ntext\r\n";
    write_file(work("doc.txt"), "header\r\n" + rest);
    for (const char* name : kInputNames) {
        SCOPED_TRACE(name);
        const Descriptor in(work("doc.txt"), O_RDONLY);
        ASSERT_EQ(8, lseek(in.get(), 8, SEEK_SET));
        RunOptions options;
        options.stdin_fd = in.get();
        const Outcome outcome = run({name, "out.ps"}, options);
        EXPECT_EQ(0, outcome.status);
        EXPECT_BYTES_EQ(console_written("out.ps"), outcome.out);
        EXPECT_BYTES_EQ(job_of(rest), read_file(work("out.ps")));
    }
}

TEST_F(StandardStreams, DashBothWaysIsAFilter) {
    const Descriptor in(work("in.txt"), O_RDONLY);
    RunOptions options;
    options.stdin_fd = in.get();
    options.stdout_pipe = true;
    const Outcome outcome = run({"-", "-"}, options);
    EXPECT_EQ(0, outcome.status);
    EXPECT_BYTES_EQ(job_of(kFirstInput), outcome.out);
    EXPECT_BYTES_EQ(console_written("-"), outcome.err);
}

// `vantrel in.txt - >> in.txt` would read the text it writes.
TEST_F(StandardStreams, StandardOutputThatIsTheInputIsRefused) {
    const Descriptor append(work("in.txt"), O_WRONLY | O_APPEND);
    RunOptions options;
    options.stdout_fd = append.get();
    const Outcome outcome = run({"in.txt", "-"}, options);
    EXPECT_EQ(1, outcome.status);
    EXPECT_BYTES_EQ(console_output_is_input("-"), outcome.err);
    EXPECT_BYTES_EQ(kFirstInput, read_file(work("in.txt")));
}

// `vantrel doc.txt out.ps <&- >&- 2>&-` in every combination: the job file
// holds the job alone, and console text reaches only an open descriptor.
TEST_F(StandardStreams, ClosedDescriptorsTakeNoFileOfTheJob) {
    const std::vector<int> closed_sets[] = {{0}, {1}, {2}, {0, 1}, {0, 2}, {1, 2}, {0, 1, 2}};
    for (const std::vector<int>& closed : closed_sets) {
        SCOPED_TRACE(testing::PrintToString(closed));
        write_file(work("out.ps"), "old");
        RunOptions options;
        options.closed_fds = closed;
        const Outcome outcome = run({"in.txt", "out.ps"}, options);
        const bool stdout_open = std::find(closed.begin(), closed.end(), 1) == closed.end();
        EXPECT_EQ(0, outcome.status);
        EXPECT_BYTES_EQ(stdout_open ? console_written("out.ps") : "", outcome.out);
        EXPECT_EQ("", outcome.err);
        EXPECT_BYTES_EQ(job_of(kFirstInput), read_file(work("out.ps")));
        EXPECT_BYTES_EQ(kFirstInput, read_file(work("in.txt")));
    }
}

// A name for a standard stream that was closed names nothing the user set
// up: the run is refused. `printf x | vantrel /dev/stdin /dev/stdout >&-`
// once waited for ever on its own input.
TEST_F(StandardStreams, ClosedStandardStreamAsInputOrOutputIsRefused) {
    for (const char* name : kInputNames) {
        SCOPED_TRACE(name);
        RunOptions options;
        options.closed_fds = {0};
        const Outcome outcome = run({name, "out.ps"}, options);
        EXPECT_EQ(1, outcome.status);
        EXPECT_BYTES_EQ(console_cannot_open_input(name), outcome.out);
    }
    int pipe_ends[2];
    ASSERT_EQ(0, pipe2(pipe_ends, O_CLOEXEC));
    const Descriptor read_end(pipe_ends[0]);
    ASSERT_EQ(1, write(pipe_ends[1], "x", 1));
    close(pipe_ends[1]);
    for (const char* name : kOutputNames) {
        SCOPED_TRACE(name);
        RunOptions options;
        options.stdin_fd = read_end.get();
        options.closed_fds = {1};
        const Outcome outcome = run({"/dev/stdin", name}, options);
        EXPECT_EQ(1, outcome.status);
        EXPECT_BYTES_EQ(console_cannot_open_output(name), outcome.err);
    }
    EXPECT_FALSE(file_exists(work("out.ps")));
}

}  // namespace
