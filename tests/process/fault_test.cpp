// Faults met by the whole program: a full disk at each stage of the job,
// a reader of the job that goes away, unusual inputs, files the user may
// not read or write, an input larger than any 32-bit count. Every case
// checks the console bytes, the exit status and that no file of the user
// was lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "job/io/block_size.h"
#include "tests/support/byte_strings.h"
#include "tests/support/console_texts.h"
#include "tests/support/program_folder.h"
#include "tests/support/reference_job.h"
#include "tests/support/terminal.h"
#include "tests/support/worked_examples.h"

namespace {

// `size` bytes of lines with tabs, escapes and CR LF ends.
std::string mixed_text(std::size_t size) {
    static const std::string kLine = "Net (EUR): 12\\4\tdue\r\n";
    std::string text;
    while (text.size() < size) text += kLine;
    text.resize(size);
    return text;
}

// A prolog and an input whose bytes are kept, so that every case can
// check that the run left them as they were.
class Faults : public testing::Test, public ProgramFolder {
   protected:
    void SetUp() override {
        use_prolog(examples::kTinyProlog);
        use_input(examples::kFirstInput);
    }

    void use_prolog(const std::string& bytes) {
        prolog_bytes_ = bytes;
        write_file(prolog(), bytes);
    }
    void use_input(const std::string& bytes) {
        input_bytes_ = bytes;
        write_file(work("in.txt"), bytes);
    }
    std::string job() const { return reference_job(prolog_bytes_, input_bytes_, JobSettings{}); }

    void expect_prolog_and_input_kept() const {
        EXPECT_TRUE(read_file(prolog()) == prolog_bytes_) << "the prolog changed";
        EXPECT_TRUE(read_file(work("in.txt")) == input_bytes_) << "the input changed";
    }

    std::string prolog_bytes_;
    std::string input_bytes_;
};

// Where the first write fails. The output leaves in blocks: a prolog of
// several blocks fails while it is copied, a long input in the body, and
// a job shorter than the space left only when the last block is flushed.
struct StageCase {
    const char* name;
    std::size_t prolog_size;
    std::size_t input_size;
    std::size_t room;  // bytes the output may take; 0 for one byte short of the job
};

void PrintTo(const StageCase& c, std::ostream* os) {
    *os << c.name;
}

class FullDisk : public Faults, public testing::WithParamInterface<StageCase> {};

TEST_P(FullDisk, IsReportedAndTheJobIsCutNotCorrupted) {
    const StageCase& stage = GetParam();
    use_prolog(mixed_text(stage.prolog_size));
    use_input(mixed_text(stage.input_size));
    const std::string full_job = job();

    Outcome outcome = run({"in.txt", "/dev/full"});
    EXPECT_EQ(1, outcome.status);
    EXPECT_BYTES_EQ(console_cannot_write("/dev/full"), outcome.out);
    expect_prolog_and_input_kept();

    // A file-size limit leaves the part that fitted, which must be the
    // start of the right job.
    RunOptions limited;
    limited.file_size_limit = stage.room;
    if (stage.room == 0) {
        ASSERT_GT(full_job.size() % kBlockSize, 1u) << "the last block must be what does not fit";
        limited.file_size_limit = full_job.size() - 1;
    }
    write_file(work("out.ps"), "old job");
    outcome = run({"in.txt", "out.ps"}, limited);
    EXPECT_EQ(1, outcome.status);
    EXPECT_BYTES_EQ(console_cannot_write("out.ps"), outcome.out);
    EXPECT_BYTES_EQ(full_job.substr(0, *limited.file_size_limit), read_file(work("out.ps")));
    expect_prolog_and_input_kept();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FullDisk,
    testing::Values(StageCase{"DuringThePrologCopy", 3 * kBlockSize + 100, 100, kBlockSize},
                    StageCase{"InTheBody", 10, 50 * kBlockSize, 8 * kBlockSize},
                    StageCase{"OnlyAtTheFinalFlush", 10, 100, 0}),
    [](const testing::TestParamInfo<StageCase>& case_info) { return case_info.param.name; });

// `vantrel big.txt /dev/stdout | head -c 100`: the job is far larger than
// a pipe holds, so the program is still writing when the reader leaves.
TEST_F(Faults, ReaderOfThePipeGoingAwayEndsTheRun) {
    use_input(mixed_text(4 << 20));
    RunOptions head;
    head.stdout_pipe = true;
    head.pipe_read_limit = 100;
    const Outcome outcome = run({"in.txt", "/dev/stdout"}, head);
    EXPECT_EQ(1, outcome.status);
    EXPECT_BYTES_EQ(job().substr(0, 100), outcome.out);
    EXPECT_BYTES_EQ(console_cannot_write("/dev/stdout"), outcome.err);
    expect_prolog_and_input_kept();
}

TEST_F(Faults, NullDeviceAsInputGivesTheEmptyJob) {
    const Outcome outcome = run({"/dev/null", "out.ps"});
    EXPECT_EQ(0, outcome.status);
    EXPECT_BYTES_EQ(console_written("out.ps"), outcome.out);
    EXPECT_BYTES_EQ(reference_job(prolog_bytes_, "", JobSettings{}), read_file(work("out.ps")));
}

// A FIFO hands its data over in pieces of any size, CR LF pairs split
// between two of them.
TEST_F(Faults, FifoAsInputGivesTheSameJobAsAFile) {
    const std::string text = mixed_text(100000);
    ASSERT_EQ(0, mkfifo(work("fifo").c_str(), 0600));
    std::thread feeder([&] {
        const int fd = open(work("fifo").c_str(), O_WRONLY);
        for (std::size_t at = 0; fd >= 0 && at < text.size(); at += 777)
            if (write(fd, text.data() + at, std::min<std::size_t>(777, text.size() - at)) < 0)
                break;
        if (fd >= 0) close(fd);
    });
    const Outcome outcome = run({"fifo", "out.ps"});
    // Should the program never have opened the FIFO, this releases the feeder.
    const int unblock = open(work("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    feeder.join();
    if (unblock >= 0) close(unblock);
    EXPECT_EQ(0, outcome.status);
    EXPECT_BYTES_EQ(console_written("out.ps"), outcome.out);
    EXPECT_BYTES_EQ(reference_job(prolog_bytes_, text, JobSettings{}), read_file(work("out.ps")));
}

// Past 4 GiB every 32-bit count has wrapped. The job of 5 GiB of zero
// bytes is 5 GiB of "*", so it goes to the null device.
TEST_F(Faults, HugeSparseInputStreamsThrough) {
    constexpr off_t kSize = off_t{5} << 30;
    const int fd = open(work("huge.txt").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    const bool made = ftruncate(fd, kSize) == 0 && pwrite(fd, "\r\nend\r\n", 7, kSize) == 7;
    close(fd);
    struct stat st {};
    ASSERT_TRUE(made && stat(work("huge.txt").c_str(), &st) == 0);
    if (st.st_blocks * 512 > (off_t{1} << 20)) GTEST_SKIP() << "no sparse files in " << work("");
    const Outcome outcome = run({"huge.txt", "/dev/null"});
    EXPECT_EQ(0, outcome.status);
    EXPECT_BYTES_EQ(console_written("/dev/null"), outcome.out);
    ASSERT_EQ(0, stat(work("huge.txt").c_str(), &st));
    EXPECT_EQ(kSize + 7, st.st_size);
}

// With descriptors for the input and the output only, the prolog cannot be
// opened: the output must still hold its earlier job.
TEST_F(Faults, TooFewDescriptorsForThePrologLeaveTheOutputAlone) {
    const std::string old_job = "old job\r\n\x04";
    write_file(work("out.ps"), old_job);
    RunOptions limited;
    limited.descriptor_limit = 5;  // 0 to 2, the input and the output
    const Outcome outcome = run({"in.txt", "out.ps"}, limited);
    EXPECT_EQ(1, outcome.status);
    EXPECT_BYTES_EQ(console_cannot_open_prolog(prolog()), outcome.out);
    EXPECT_BYTES_EQ(old_job, read_file(work("out.ps")));
    expect_prolog_and_input_kept();
}

// `stty -icrnl`, then `abc` CR: nothing follows the CR, so the byte read
// after it is the first of the next line and must reach the job.
TEST_F(Faults, TerminalWithoutCrToLfLosesNoTypedByte) {
    const Terminal tty;
    if (!tty.ok()) GTEST_SKIP() << "no pseudo-terminal";
    tty.configure(true);
    tty.type("abc\rdef\n\x04");  // the program reads it all once it starts
    const Outcome outcome = run({tty.name(), "out.ps"});
    EXPECT_EQ(0, outcome.status);
    EXPECT_BYTES_EQ(reference_job(prolog_bytes_, "abc\ndef\n", JobSettings{}),
                    read_file(work("out.ps")));
}

// Permissions hold only for a user without root's overrides: under root
// the program runs as "nobody", with the test folder handed over to it.
class OtherUser : public Faults {
   protected:
    void SetUp() override {
        Faults::SetUp();
        if (geteuid() != 0) return;
        const passwd* nobody = getpwnam("nobody");
        if (nobody == nullptr || !can_run_as(nobody->pw_uid, nobody->pw_gid))
            GTEST_SKIP() << "running as root, and no user \"nobody\" to run the program as";
        as_user_.uid = nobody->pw_uid;
        as_user_.gid = nobody->pw_gid;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir().path())) {
            ASSERT_EQ(0, lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid));
        }
        ASSERT_EQ(0, chown(dir().path().c_str(), nobody->pw_uid, nobody->pw_gid));
    }

    RunOptions as_user_;
};

TEST_F(OtherUser, UnreadableInputIsRefused) {
    write_file(work("secret.txt"), "secret");
    write_file(work("keep.ps"), "precious");
    chmod(work("secret.txt").c_str(), 0);
    const Outcome outcome = run({"secret.txt", "keep.ps"}, as_user_);
    EXPECT_EQ(1, outcome.status);
    EXPECT_BYTES_EQ(console_cannot_open_input("secret.txt"), outcome.out);
    chmod(work("secret.txt").c_str(), 0600);
    EXPECT_EQ("secret", read_file(work("secret.txt")));
    EXPECT_EQ("precious", read_file(work("keep.ps")));
}

TEST_F(OtherUser, UnreadablePrologLeavesTheOutputAlone) {
    write_file(work("keep.ps"), "precious");
    if (as_user_.uid) {
        ASSERT_EQ(0, chown(work("keep.ps").c_str(), *as_user_.uid, *as_user_.gid));
    }
    chmod(prolog().c_str(), 0);
    const Outcome outcome = run({"in.txt", "keep.ps"}, as_user_);
    chmod(prolog().c_str(), 0644);
    EXPECT_EQ(1, outcome.status);
    EXPECT_BYTES_EQ(console_cannot_open_prolog(prolog()), outcome.out);
    EXPECT_EQ("precious", read_file(work("keep.ps")));
    expect_prolog_and_input_kept();
}

TEST_F(OtherUser, ReadOnlyOutputIsRefused) {
    write_file(work("locked.ps"), "locked");
    chmod(work("locked.ps").c_str(), 0444);
    const Outcome outcome = run({"in.txt", "locked.ps"}, as_user_);
    EXPECT_EQ(1, outcome.status);
    EXPECT_BYTES_EQ(console_cannot_open_output("locked.ps"), outcome.out);
    EXPECT_EQ("locked", read_file(work("locked.ps")));
    expect_prolog_and_input_kept();
}

TEST_F(OtherUser, OutputInAReadOnlyFolderIsRefused) {
    std::filesystem::create_directory(work("shelf"));
    chmod(work("shelf").c_str(), 0555);
    const Outcome outcome = run({"in.txt", "shelf/new.ps"}, as_user_);
    EXPECT_EQ(1, outcome.status);
    EXPECT_BYTES_EQ(console_cannot_open_output("shelf/new.ps"), outcome.out);
    EXPECT_FALSE(file_exists(work("shelf/new.ps")));
    expect_prolog_and_input_kept();
}

}  // namespace
