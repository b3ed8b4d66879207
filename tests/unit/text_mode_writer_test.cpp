#include "job/io/text_mode_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

#include "job/body/line_ends.h"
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

// Bytes stored in reserved room may run past the block; they leave only
// once committed, in whole blocks, and in their place among the other
// writes. Room larger than the block is had too.
TEST(TextModeWriter, ReservedBytesGoOutInWholeBlocksOnceCommitted) {
    TempDir dir;
    TextModeWriter writer;
    ASSERT_TRUE(writer.open(dir.file("out").c_str(), 4));
    writer.write_text("ab");
    const std::string_view direct = "012345678";
    unsigned char* const room = writer.reserve(100);
    std::copy(direct.begin(), direct.end(), room);
    struct stat st {};
    ASSERT_EQ(0, stat(dir.file("out").c_str(), &st));
    EXPECT_EQ(0, st.st_size);  // stored, not yet written
    writer.commit(room + direct.size());
    ASSERT_EQ(0, stat(dir.file("out").c_str(), &st));
    EXPECT_EQ(8, st.st_size);
    unsigned char* const unused = writer.reserve(3);
    writer.commit(unused);  // nothing stored: nothing written
    writer.write_text("x\n");
    // More than the spare room: the buffer grows, and keeps what it holds.
    const std::string large(TextModeWriter::kSpareRoom + 10, 'L');
    unsigned char* const wide = writer.reserve(large.size());
    std::copy(large.begin(), large.end(), wide);
    writer.commit(wide + large.size());
    ASSERT_TRUE(writer.close());
    EXPECT_BYTES_EQ("ab012345678x\r\n" + large, read_file(dir.file("out")));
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
    EXPECT_EQ(kBlockSize, writer.block_size());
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
    EXPECT_EQ(ENOSPC, writer.error());  // kept for the message
}

// Copying through a reader, the text copy and a writer, as the prolog is
// copied, gives a DOS text file, wherever the blocks split a CR LF.
TEST(TextModeStreams, CopyKeepsCrLfAddsCrBeforeBareLfAndStopsAtCtrlZ) {
    TempDir dir;
    write_file(dir.file("in"),
               "a\r\nb\nc\rd\r\r\ne\r\x1A"
               "after");
    for (const std::size_t block : {1u, 2u, 3u, 512u}) {
        TextModeReader reader;
        TextModeWriter writer;
        ASSERT_TRUE(reader.open(dir.file("in").c_str(), block));
        ASSERT_TRUE(writer.open(dir.file("out").c_str(), block) && writer.truncate());
        TextCopy copy;
        for (auto span = reader.read_span(); !span.empty(); span = reader.read_span())
            copy_text(copy, writer, span);
        finish_copy(copy, writer);
        ASSERT_TRUE(writer.close());
        EXPECT_BYTES_EQ("a\r\nb\r\nc\rd\r\r\ne\r", read_file(dir.file("out")))
            << "block size " << block;
    }
}

}  // namespace
