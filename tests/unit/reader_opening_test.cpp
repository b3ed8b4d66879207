// How a reader is opened before the job: a block read ahead, to find a
// file that opens but cannot be read, and a file that must not block.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "job/io/text_mode_reader.h"
#include "tests/support/byte_strings.h"
#include "tests/support/temp_dir.h"

namespace {

// Every span of `path` read in blocks of `block_size`, after a read ahead
// or not.
std::string spans_of(const std::string& path, std::size_t block_size, bool ahead) {
    TextModeReader reader;
    EXPECT_TRUE(reader.open(path.c_str(), block_size));
    if (ahead) {
        EXPECT_TRUE(reader.read_ahead());
    }
    std::string out;
    for (auto span = reader.read_span(); !span.empty(); span = reader.read_span())
        out.append(reinterpret_cast<const char*>(span.data()), span.size());
    EXPECT_FALSE(reader.failed());
    return out;
}

// A block read ahead is delivered as if it had been read when asked for.
TEST(ReaderOpening, BlockReadAheadIsDeliveredAsAnyOther) {
    TempDir dir;
    for (const std::string text : {"a\r\r\nb\r\n", "x\r", "\r\n\r\nend", "ab\032cd", ""}) {
        write_file(dir.file("in"), text);
        for (const std::size_t block : {1u, 2u, 3u, 512u}) {
            SCOPED_TRACE(escape_bytes(text) + " in blocks of " + std::to_string(block));
            EXPECT_BYTES_EQ(spans_of(dir.file("in"), block, false),
                            spans_of(dir.file("in"), block, true));
        }
    }
}

// /proc/self/mem opens but cannot be read at offset 0.
TEST(ReaderOpening, ReadAheadFindsAReadError) {
    TextModeReader reader;
    if (!reader.open("/proc/self/mem")) GTEST_SKIP() << "/proc/self/mem cannot be opened here";
    EXPECT_FALSE(reader.read_ahead());
    EXPECT_EQ(TextModeReader::kEnd, reader.read_byte());
    EXPECT_TRUE(reader.failed());
}

// A FIFO without a writer would hold a blocking open for ever.
TEST(ReaderOpening, WithoutWaitingRefusesAFifoAndReadsAFile) {
    TempDir dir;
    ASSERT_EQ(0, mkfifo(dir.file("fifo").c_str(), 0600));
    TextModeReader reader;
    EXPECT_FALSE(reader.open_without_waiting(dir.file("fifo").c_str()));
    EXPECT_FALSE(reader.is_open());
    write_file(dir.file("file"), "line\r\n");
    ASSERT_TRUE(reader.open_without_waiting(dir.file("file").c_str()));
    EXPECT_EQ('l', reader.read_byte());
}

}  // namespace
