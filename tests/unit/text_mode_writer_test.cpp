#include "job/io/text_mode_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "job/io/text_mode_reader.h"
#include "tests/support/byte_strings.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(TextModeWriter, LineEndLeavesAsCrLfAndNothingIsAdded) {
    TempDir dir;
    TextModeWriter writer;
    ASSERT_TRUE(writer.open(dir.file("out").c_str()));
    writer.write_byte('x');
    writer.write_byte('\n');
    writer.write_text("a\r\nb\r");
    ASSERT_TRUE(writer.close());
    EXPECT_BYTES_EQ("x\r\na\r\r\nb\r", read_file(dir.file("out")));
}

TEST(TextModeWriter, FlushesWholeBlocksAndTheRestOnClose) {
    TempDir dir;
    TextModeWriter writer;
    ASSERT_TRUE(writer.open(dir.file("out").c_str(), 512));
    std::string text(1100, 'q');
    text[511] = '\n';  // its CR fills the first block, the LF starts the next
    writer.write_text(text);
    struct stat st {};
    ASSERT_EQ(0, stat(dir.file("out").c_str(), &st));
    EXPECT_EQ(1024, st.st_size);
    ASSERT_TRUE(writer.close());
    std::string expected = text.substr(0, 511) + "\r\n" + text.substr(512);
    EXPECT_BYTES_EQ(expected, read_file(dir.file("out")));
}

// Bytes stored at the cursor may run past the block; they still leave in
// whole blocks, and in their place among the other writes.
TEST(TextModeWriter, DirectBytesGoOutInWholeBlocks) {
    TempDir dir;
    TextModeWriter writer;
    ASSERT_TRUE(writer.open(dir.file("out").c_str(), 4));
    writer.write_text("ab");
    const std::string_view direct = "012345678";
    unsigned char* const cursor = writer.cursor();
    std::copy(direct.begin(), direct.end(), cursor);
    writer.advance_to(cursor + direct.size());
    struct stat st {};
    ASSERT_EQ(0, stat(dir.file("out").c_str(), &st));
    EXPECT_EQ(8, st.st_size);
    writer.write_text("x\n");
    ASSERT_TRUE(writer.close());
    EXPECT_BYTES_EQ("ab012345678x\r\n", read_file(dir.file("out")));
}

// The last byte written may still be changed: a block that ends where the
// bytes end stays in the buffer until more follow.
TEST(TextModeWriter, LastByteWrittenStaysUntilMoreFollow) {
    TempDir dir;
    TextModeWriter writer;
    ASSERT_TRUE(writer.open(dir.file("out").c_str(), 4));
    EXPECT_EQ(nullptr, writer.last_written());
    writer.write_text("abcd");
    ASSERT_NE(nullptr, writer.last_written());
    EXPECT_EQ('d', *writer.last_written());
    const std::string_view direct = "efgh";
    unsigned char* const cursor = writer.cursor();
    std::copy(direct.begin(), direct.end(), cursor);
    writer.advance_to(cursor + direct.size());
    struct stat st {};
    ASSERT_EQ(0, stat(dir.file("out").c_str(), &st));
    EXPECT_EQ(4, st.st_size);  // whole blocks still, but not the last one
    ASSERT_NE(nullptr, writer.last_written());
    *writer.last_written() = 'H';
    writer.write_text("i");
    ASSERT_TRUE(writer.close());
    EXPECT_BYTES_EQ("abcdefgHi", read_file(dir.file("out")));
}

TEST(TextModeWriter, OpenCreatesButDoesNotCutUntilAsked) {
    TempDir dir;
    write_file(dir.file("old"), "old content");
    TextModeWriter writer;
    ASSERT_TRUE(writer.open(dir.file("old").c_str()));
    EXPECT_EQ("old content", read_file(dir.file("old")));
    ASSERT_TRUE(writer.truncate());
    EXPECT_EQ("", read_file(dir.file("old")));
    ASSERT_TRUE(writer.open(dir.file("new").c_str()));
    EXPECT_TRUE(file_exists(dir.file("new")));
    EXPECT_TRUE(writer.close());
}

// A cut makes ext4 write the whole new content out at the close, so an
// empty file is left as it is: its modification time stays.
TEST(TextModeWriter, EmptyFileIsNotCutAgain) {
    TempDir dir;
    write_file(dir.file("empty"), "");
    const timespec long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, dir.file("empty").c_str(), long_ago, 0));
    TextModeWriter writer;
    ASSERT_TRUE(writer.open(dir.file("empty").c_str()) && writer.truncate());
    EXPECT_TRUE(writer.close());
    struct stat st {};
    ASSERT_EQ(0, stat(dir.file("empty").c_str(), &st));
    EXPECT_EQ(1000000000, st.st_mtim.tv_sec);
}

// A regular file takes the bigger blocks, a device the smaller ones.
TEST(TextModeWriter, BlockSizeFollowsWhatWasOpened) {
    TempDir dir;
    TextModeWriter writer;
    ASSERT_TRUE(writer.open(dir.file("out").c_str()));
    const std::string text(kFileBlockSize + 1, 'q');
    writer.write_plain(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    struct stat st {};
    ASSERT_EQ(0, stat(dir.file("out").c_str(), &st));
    EXPECT_EQ(static_cast<off_t>(kFileBlockSize), st.st_size);
    ASSERT_TRUE(writer.close());
    ASSERT_TRUE(writer.open("/dev/null"));
    EXPECT_EQ(writer.cursor() + kBlockSize, writer.block_end());
}

TEST(TextModeWriter, OpenFailsForMissingFolderAndFolder) {
    TempDir dir;
    TextModeWriter writer;
    EXPECT_FALSE(writer.open(dir.file("no/such/out").c_str()));
    EXPECT_FALSE(writer.open(dir.path().c_str()));
}

TEST(TextModeWriter, FullDeviceIsReportedAtFlushAndClose) {
    TextModeWriter writer;
    if (!writer.open("/dev/full")) GTEST_SKIP() << "no /dev/full";
    writer.write_text("small");
    EXPECT_FALSE(writer.failed());  // still in the buffer
    EXPECT_FALSE(writer.close());
    EXPECT_TRUE(writer.failed());
}

TEST(TextModeWriter, FormatsItsOneFixedPointDirective) {
    TempDir dir;
    TextModeWriter writer;
    ASSERT_TRUE(writer.open(dir.file("out").c_str()));
    writer.write_formatted("/CurPoint %5.2f def\nNewFont\n", 9.5f);
    ASSERT_TRUE(writer.close());
    EXPECT_BYTES_EQ("/CurPoint  9.50 def\r\nNewFont\r\n", read_file(dir.file("out")));
}

// Copying through a reader and a writer gives a DOS text file.
TEST(TextModeStreams, CopyKeepsCrLfAddsCrBeforeBareLfAndStopsAtCtrlZ) {
    TempDir dir;
    write_file(dir.file("in"),
               "a\r\nb\nc\rd\x1A"
               "after");
    TextModeReader reader;
    TextModeWriter writer;
    ASSERT_TRUE(reader.open(dir.file("in").c_str(), 3));
    ASSERT_TRUE(writer.open(dir.file("out").c_str(), 3));
    for (int c = reader.read_byte(); c != TextModeReader::kEnd; c = reader.read_byte())
        writer.write_byte(static_cast<unsigned char>(c));
    ASSERT_TRUE(writer.close());
    EXPECT_BYTES_EQ("a\r\nb\r\nc\rd", read_file(dir.file("out")));
}

}  // namespace
