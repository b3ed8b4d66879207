#include "job/io/text_mode_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/byte_strings.h"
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
    testing::Values(ReadCase{"CrLfBecomesLf", "one\r\ntwo\r\n", "one\ntwo\n"},
                    ReadCase{"BareLfReadsLikeCrLf", "one\ntwo\n", "one\ntwo\n"},
                    ReadCase{"LoneCrStays", "a\rb", "a\rb"},
                    ReadCase{"CrCrLfIsCrThenLf", "a\r\r\nb", "a\r\nb"},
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

// A CR as the last byte of a block must look at the first byte of the next.
TEST(TextModeReader, CrLfAcrossEveryBlockBoundary) {
    for (const std::size_t at : {510u, 511u, 512u, 513u}) {
        std::string file(at, 'x');
        file += "\r\ny\rz";
        std::string expected(at, 'x');
        expected += "\ny\rz";
        SCOPED_TRACE("CR at offset " + std::to_string(at));
        EXPECT_BYTES_EQ(expected, read_file_text_mode(file, 512, read_all));
    }
}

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

TEST_F(TerminalReader, RawDeviceKeepsTheByteAfterACr) {
    ASSERT_NO_FATAL_FAILURE(open_in(false));
    tty.type("ab\r");
    EXPECT_BYTES_EQ("ab\n", read_n(reader, 3));
    tty.type("\ncd\x1A");
    EXPECT_BYTES_EQ("\ncd", read_n(reader, 3));
    EXPECT_EQ(TextModeReader::kEnd, reader.read_byte());
}

// Only the CR that ends a read is the typed line end; a CR before it is
// followed by that CR, not by an LF, and stays.
TEST_F(TerminalReader, CrBeforeATypedLineEndStays) {
    ASSERT_NO_FATAL_FAILURE(open_in(false));
    tty.type("ab\r\r");
    EXPECT_BYTES_EQ("ab\r", read_n(reader, 3));
    tty.type("x\x1A");  // so that a reader that lost a byte does not wait
    EXPECT_BYTES_EQ("\nx", read_n(reader, 2));
    EXPECT_EQ(TextModeReader::kEnd, reader.read_byte());
}

}  // namespace
