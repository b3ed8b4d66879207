// What a name on the command line reaches: a standard stream by any of its
// names, a closed standard stream, the same device on both sides, a prolog
// or an input that opens but cannot be read or would block, and the
// answers to --help and --version on a device that takes nothing. Every
// case checks the console bytes, the exit status and the files left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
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
using examples::kFirstJob;
using examples::kTinyProlog;

// Long enough for a run that works, short enough for one that hangs.
constexpr unsigned kHangLimit = 20;

const std::string kEarlierJob = "%!\r\nearlier job\r\n\x04";

class Names : public testing::Test, public ProgramFolder {
   protected:
    void SetUp() override {
        write_file(prolog(), kTinyProlog);
        write_file(work("in.txt"), kFirstInput);
    }
};

// `vantrel in.txt /dev/./stdout >> jobs.ps`: every name of the shell's
// standard output, and the very file it opened, go on at the shell's
// offset, and the earlier jobs stay.
TEST_F(Names, StandardOutputByAnyNameAppends) {
    for (const char* name : {"/dev/./stdout", "/dev//stdout", "//dev/stdout",
                             "/proc/thread-self/fd/1", "/proc/self/../self/fd/1", "jobs.ps"}) {
        SCOPED_TRACE(name);
        write_file(work("jobs.ps"), kEarlierJob);
        const Descriptor append(work("jobs.ps"), O_WRONLY | O_APPEND);
        RunOptions options;
        options.stdout_fd = append.get();
        const Outcome outcome = run({"in.txt", name}, options);
        EXPECT_EQ(0, outcome.status);
        EXPECT_BYTES_EQ(console_written(name), outcome.err);
        EXPECT_BYTES_EQ(kEarlierJob + kFirstJob, read_file(work("jobs.ps")));
    }
}

// `vantrel in.txt /dev/stderr 2>> jobs.ps`: the same for standard error,
// and the console stays on standard output.
TEST_F(Names, StandardErrorByNameAppends) {
    write_file(work("jobs.ps"), kEarlierJob);
    const Descriptor append(work("jobs.ps"), O_WRONLY | O_APPEND);
    RunOptions options;
    options.stderr_fd = append.get();
    const Outcome outcome = run({"in.txt", "/dev/stderr"}, options);
    EXPECT_EQ(0, outcome.status);
    EXPECT_BYTES_EQ(console_written("/dev/stderr"), outcome.out);
    EXPECT_BYTES_EQ(kEarlierJob + kFirstJob, read_file(work("jobs.ps")));
}

// `{ read header; vantrel /dev/./stdin out.ps; } < doc.txt`
TEST_F(Names, StandardInputByAnyNameReadsOnFromTheShellsOffset) {
    const std::string rest = "rest (of) the\r\ntext\r\n";
    write_file(work("doc.txt"), "header\r\n" + rest);
    for (const char* name : {"/dev/./stdin", "//dev/stdin", "/proc/thread-self/fd/0", "doc.txt"}) {
        SCOPED_TRACE(name);
        const Descriptor in(work("doc.txt"), O_RDONLY);
        ASSERT_EQ(8, lseek(in.get(), 8, SEEK_SET));
        RunOptions options;
        options.stdin_fd = in.get();
        const Outcome outcome = run({name, "out.ps"}, options);
        EXPECT_EQ(0, outcome.status);
        EXPECT_BYTES_EQ(console_written("out.ps"), outcome.out);
        EXPECT_BYTES_EQ(reference_job(kTinyProlog, rest, JobSettings{}), read_file(work("out.ps")));
    }
}

struct ClosedCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<int> closed;
    int status;
    std::string out;  // standard output's bytes; empty when it is closed
};

void PrintTo(const ClosedCase& c, std::ostream* os) {
    *os << c.name;
}

class ClosedStreams : public Names, public testing::WithParamInterface<ClosedCase> {};

// A name for a standard stream that was closed opens nothing, and nothing
// is written; a name of the null device still is the null device.
TEST_P(ClosedStreams, NamesReachOnlyWhatTheyName) {
    RunOptions options;
    options.closed_fds = GetParam().closed;
    const Outcome outcome = run(GetParam().args, options);
    EXPECT_EQ(GetParam().status, outcome.status);
    EXPECT_BYTES_EQ(GetParam().out, outcome.out);
    EXPECT_BYTES_EQ(kFirstInput, read_file(work("in.txt")));
    if (GetParam().status != 0) {
        EXPECT_FALSE(file_exists(work("out.ps")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, ClosedStreams,
    testing::Values(ClosedCase{"StandardErrorAsOutput",
                               {"in.txt", "/dev/stderr"},
                               {2},
                               1,
                               console_cannot_open_output("/dev/stderr")},
                    ClosedCase{"StandardInputAsOutput",
                               {"in.txt", "/dev/fd/0"},
                               {0},
                               1,
                               console_cannot_open_output("/dev/fd/0")},
                    ClosedCase{"StandardErrorAsInput",
                               {"/dev/fd/2", "out.ps"},
                               {2},
                               1,
                               console_cannot_open_input("/dev/fd/2")},
                    ClosedCase{"StandardOutputAsInput", {"/dev/stdout", "out.ps"}, {1}, 1, ""},
                    ClosedCase{"NullOutputWithoutStandardInput",
                               {"in.txt", "/dev/null"},
                               {0},
                               0,
                               console_written("/dev/null")},
                    ClosedCase{"NullOutputWithoutStandardError",
                               {"in.txt", "/dev/null"},
                               {2},
                               0,
                               console_written("/dev/null")},
                    ClosedCase{"NullOutputWithoutAny", {"in.txt", "/dev/null"}, {0, 1, 2}, 0, ""},
                    ClosedCase{"NullInputWithoutStandardInput",
                               {"/dev/null", "out.ps"},
                               {0},
                               0,
                               console_written("out.ps")}),
    [](const testing::TestParamInfo<ClosedCase>& case_info) { return case_info.param.name; });

// A loop device over a file of the test's own, so that nothing else is at
// risk when the program writes to it. Needs root and losetup.
class LoopDevice {
   public:
    explicit LoopDevice(const std::string& backing) {
        for (const char* path : {"/usr/sbin/losetup", "/sbin/losetup"})
            if (losetup_.empty() && access(path, X_OK) == 0) losetup_ = path;
        if (losetup_.empty()) return;
        const Outcome outcome = run_program(losetup_, {"--find", "--show", backing});
        if (outcome.status != 0) return;
        name_ = outcome.out.substr(0, outcome.out.find('\n'));
    }
    ~LoopDevice() {
        if (!name_.empty()) run_program(losetup_, {"--detach", name_});
    }
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;
    const std::string& name() const { return name_; }

   private:
    std::string losetup_;
    std::string name_;
};

// A block device keeps what is written to it: as input and output it
// would be read as the job overwrites it, under any of its names.
TEST_F(Names, SameBlockDeviceBothWaysIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "loop devices need root";
    std::string text;
    while (text.size() < std::size_t{64} * 1024) text += "a line of the disk\r\n";
    write_file(work("disk.img"), text);
    const LoopDevice loop(work("disk.img"));
    if (loop.name().empty()) GTEST_SKIP() << "losetup could not set up a loop device here";
    struct stat st {};
    ASSERT_EQ(0, stat(loop.name().c_str(), &st));
    const std::string by_number =
        "/dev/block/" + std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
    for (const std::string& output : {loop.name(), by_number}) {
        if (!file_exists(output)) continue;
        SCOPED_TRACE(output);
        const Outcome outcome = run({loop.name(), output});
        EXPECT_EQ(1, outcome.status);
        EXPECT_BYTES_EQ(console_output_is_input(output), outcome.out);
    }
    EXPECT_BYTES_EQ(text, read_file(work("disk.img")));
}

// A FIFO on both sides would take the job back in as its own input.
TEST_F(Names, SameFifoBothWaysIsRefused) {
    ASSERT_EQ(0, mkfifo(work("fifo").c_str(), 0600));
    const Descriptor holder(work("fifo"), O_RDWR);  // so that no open waits
    RunOptions options;
    options.time_limit = kHangLimit;
    const Outcome outcome = run({"fifo", "fifo"}, options);
    EXPECT_EQ(1, outcome.status);
    EXPECT_BYTES_EQ(console_output_is_input("fifo"), outcome.out);
}

// A character device gives back nothing of what it takes.
TEST_F(Names, SameCharacterDeviceBothWaysIsWritten) {
    const Outcome outcome = run({"/dev/null", "/dev/null"});
    EXPECT_EQ(0, outcome.status);
    EXPECT_BYTES_EQ(console_written("/dev/null"), outcome.out);
}

// /proc/self/mem opens but cannot be read at offset 0. Read that early, an
// existing output keeps its bytes and a missing one is not made.
TEST_F(Names, UnreadablePrologOrInputLeavesTheOutputAlone) {
    write_file(work("old.ps"), kEarlierJob);
    for (const bool prolog_unreadable : {true, false}) {
        if (prolog_unreadable) {
            std::filesystem::remove(prolog());
            std::filesystem::create_symlink("/proc/self/mem", prolog());
        }
        const std::string input = prolog_unreadable ? "in.txt" : "/proc/self/mem";
        const std::string unreadable = prolog_unreadable ? prolog() : input;
        for (const char* output : {"old.ps", "new.ps"}) {
            SCOPED_TRACE(unreadable + " into " + output);
            const Outcome outcome = run({input, output});
            EXPECT_EQ(1, outcome.status);
            EXPECT_BYTES_EQ(console_cannot_read(unreadable), outcome.out);
        }
        EXPECT_BYTES_EQ(kEarlierJob, read_file(work("old.ps")));
        EXPECT_FALSE(file_exists(work("new.ps")));
        std::filesystem::remove(prolog());
        write_file(prolog(), kTinyProlog);
    }
}

// A FIFO in the prolog's place would hold the run until something wrote
// to it: it is no prolog.
TEST_F(Names, FifoAsPrologIsRefusedAtOnce) {
    write_file(work("old.ps"), kEarlierJob);
    std::filesystem::remove(prolog());
    ASSERT_EQ(0, mkfifo(prolog().c_str(), 0600));
    RunOptions options;
    options.time_limit = kHangLimit;
    const Outcome outcome = run({"in.txt", "old.ps"}, options);
    EXPECT_EQ(1, outcome.status);
    EXPECT_BYTES_EQ(console_cannot_open_prolog(prolog()), outcome.out);
    EXPECT_BYTES_EQ(kEarlierJob, read_file(work("old.ps")));
}

// `vantrel --help > /dev/full`, or with standard output closed: the
// answer did not arrive.
TEST_F(Names, AnswersThatCannotBeWrittenFail) {
    const Descriptor full("/dev/full", O_WRONLY);
    ASSERT_GE(full.get(), 0);
    for (const char* arg : {"--help", "-h", "--version"}) {
        SCOPED_TRACE(arg);
        RunOptions options;
        options.stdout_fd = full.get();
        EXPECT_EQ(1, run({arg}, options).status);
        RunOptions closed;
        closed.closed_fds = {1};
        EXPECT_EQ(1, run({arg}, closed).status);
    }
}

}  // namespace
