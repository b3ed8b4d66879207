#include "job/io/text_mode_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "job/job_writer.h"
#include "tests/support/byte_strings.h"
#include "tests/support/reference_job.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terminal.h"

namespace {

std::string read_all(TextModeReader& reader) {
    std::string out;
    for (int c = reader.read_byte(); c != TextModeReader::kEnd; c = reader.read_byte())
        out += static_cast<char>(c);
    return out;
}

std::string read_spans(TextModeReader& reader) {
    std::string out;
    for (auto span = reader.read_span(); !span.empty(); span = reader.read_span())
        out.append(reinterpret_cast<const char*>(span.data()), span.size());
    EXPECT_EQ(TextModeReader::kEnd, reader.read_byte());
    return out;
}

// Writes `bytes` to a file and reads it back through `read` (read_all or
// read_spans) in blocks of `block_size`.
std::string read_file_text_mode(const std::string& bytes, std::size_t block_size,
                                std::string (*read)(TextModeReader&)) {
    TempDir dir;
    write_file(dir.file("in"), bytes);
    TextModeReader reader;
    EXPECT_TRUE(reader.open(dir.file("in").c_str(), block_size));
    std::string out = read(reader);
    EXPECT_FALSE(reader.failed());
    return out;
}

struct ReadCase {
    const char* name;
    std::string file;
    std::string delivered;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class ReaderRules : public testing::TestWithParam<ReadCase> {};

TEST_P(ReaderRules, DeliversAtEveryBlockSize) {
    for (const std::size_t block : {1u, 2u, 3u, 7u, 511u, 512u, 513u}) {
        SCOPED_TRACE("block size " + std::to_string(block));
        EXPECT_BYTES_EQ(GetParam().delivered,
                        read_file_text_mode(GetParam().file, block, read_all));
    }
}

TEST_P(ReaderRules, SpansDeliverTheSameAtEveryBlockSize) {
    for (const std::size_t block : {1u, 2u, 3u, 7u, 511u, 512u, 513u}) {
        SCOPED_TRACE("block size " + std::to_string(block));
        EXPECT_BYTES_EQ(GetParam().delivered,
                        read_file_text_mode(GetParam().file, block, read_spans));
    }
}

INSTANTIATE_TEST_SUITE_P(
    TextMode, ReaderRules,
    // CR LF pairs are the body loop's and the text copy's to find: the
    // reader leaves them in.
    testing::Values(ReadCase{"CrLfPairsStay", "one\r\ntwo\r\n", "one\r\ntwo\r\n"},
                    ReadCase{"BareLfStays", "one\ntwo\n", "one\ntwo\n"},
                    ReadCase{"LoneCrStays", "a\rb", "a\rb"},
                    ReadCase{"CrCrLfStays", "a\r\r\nb", "a\r\r\nb"},
                    ReadCase{"CrAtEndOfFileStays", "ab\r", "ab\r"},
                    ReadCase{"CtrlZEndsData",
                             "ab\x1A"
                             "cd",
                             "ab"},
                    ReadCase{"CrBeforeCtrlZStays", "ab\r\x1A\n", "ab\r"},
                    ReadCase{"EmptyFile", "", ""},
                    ReadCase{"HighBytesAreNotTheEnd",
                             std::string("\xFF\x80\x00\x7F"
                                         "a",
                                         5),
                             std::string("\xFF\x80\x00\x7F"
                                         "a",
                                         5)}),
    [](const testing::TestParamInfo<ReadCase>& case_info) { return case_info.param.name; });

TEST(TextModeReader, StaysAtEndAfterCtrlZ) {
    TempDir dir;
    write_file(dir.file("in"),
               "a\x1A"
               "bcdef");
    TextModeReader reader;
    ASSERT_TRUE(reader.open(dir.file("in").c_str()));
    EXPECT_EQ('a', reader.read_byte());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(TextModeReader::kEnd, reader.read_byte());
}

TEST(TextModeReader, OpenRefusesMissingFileAndDirectory) {
    TempDir dir;
    TextModeReader reader;
    EXPECT_FALSE(reader.open(dir.file("missing").c_str()));
    EXPECT_FALSE(file_exists(dir.file("missing")));
    EXPECT_FALSE(reader.open(dir.path().c_str()));
}

TEST(TextModeReader, ReadErrorIsReportedNotASilentEnd) {
    // /proc/self/mem opens, but reading at offset 0 fails with EIO.
    TextModeReader reader;
    if (!reader.open("/proc/self/mem")) GTEST_SKIP() << "/proc/self/mem cannot be opened here";
    EXPECT_EQ(TextModeReader::kEnd, reader.read_byte());
    EXPECT_TRUE(reader.failed());
}

std::string read_n(TextModeReader& reader, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += static_cast<char>(reader.read_byte());
    return out;
}

// A reader on a pseudo-terminal; the test is skipped where none can be had.
class TerminalReader : public testing::Test {
   protected:
    void SetUp() override {
        if (!tty.ok()) GTEST_SKIP() << "no pseudo-terminal";
    }
    void open_in(bool line_mode) {
        tty.configure(line_mode);
        ASSERT_TRUE(reader.open(tty.name().c_str()));
    }

    Terminal tty;
    TextModeReader reader;
};

TEST_F(TerminalReader, TerminalInLineModeDropsTheByteAfterATypedCr) {
    ASSERT_NO_FATAL_FAILURE(open_in(true));
    tty.type("ab\r\nxy\n");
    EXPECT_BYTES_EQ("ab\nxy\n", read_n(reader, 6));
}

// Without CR to LF translation nothing follows the typed CR: the next byte
// begins the next line and stays, and the end of input there ends the data.
TEST_F(TerminalReader, TerminalWithoutCrToLfKeepsTheByteAfterATypedCr) {
    ASSERT_NO_FATAL_FAILURE(open_in(true));
    tty.type("ab\r");
    tty.type("cd\n");
    EXPECT_BYTES_EQ("ab\ncd\n", read_n(reader, 6));
    tty.type("\r\x04");  // a typed empty line, then the end (Ctrl-D)
    EXPECT_EQ('\n', reader.read_byte());
    EXPECT_EQ(TextModeReader::kEnd, reader.read_byte());
}

// A raw device is read like a file: a CR that ends a read is a CR, and
// the next read's first byte is the next byte, whatever it is.
TEST_F(TerminalReader, RawDeviceDeliversItsBytesAsTheyCome) {
    ASSERT_NO_FATAL_FAILURE(open_in(false));
    tty.type("ab\r");
    EXPECT_BYTES_EQ("ab\r", read_n(reader, 3));
    tty.type("\ncd\r\r");
    EXPECT_BYTES_EQ("\ncd\r\r", read_n(reader, 5));
    tty.type("x\x1A");
    EXPECT_BYTES_EQ("x", read_n(reader, 1));
    EXPECT_EQ(TextModeReader::kEnd, reader.read_byte());
}

// The job of a raw device does not depend on how its bytes came in reads:
// typed in pieces that end in a CR, with the LF of the pair or a byte that
// makes the CR a lone one in the next read, it is the job of the same
// bytes in a file.
TEST_F(TerminalReader, RawDeviceJobDoesNotDependOnTheReads) {
    ASSERT_NO_FATAL_FAILURE(open_in(false));
    const std::string pieces[] = {"ab\r", "\ncd\r", "e\r", "\r", "\nf\x1A"};
    std::thread typist([&] {
        for (const std::string& piece : pieces) {
            tty.type(piece);
            usleep(30000);  // so that each piece is a read of its own
        }
    });
    TempDir dir;
    write_file(dir.file("prolog"), "%!\r\n");
    TextModeReader prolog;
    TextModeWriter output;
    ASSERT_TRUE(prolog.open(dir.file("prolog").c_str()));
    ASSERT_TRUE(output.open(dir.file("out").c_str()));
    const JobStatus status = JobWriter::write_job(prolog, reader, output, JobSettings{});
    typist.join();
    EXPECT_EQ(JobStatus::written, status);
    ASSERT_TRUE(output.close());
    EXPECT_BYTES_EQ(reference_job("%!\r\n", "ab\r\ncd\re\r\r\nf", JobSettings{}),
                    read_file(dir.file("out")));
}

}  // namespace
