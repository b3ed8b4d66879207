#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "job/io/block_size.h"
#include "job/io/file_identity.h"
#include "job/io/platform.h"

// Reads a DOS text file or a device: a byte 0x1A ends the data, and a
// terminal in line mode has its typed line end read as one LF. Bytes come
// back as 0 to 255, the end as `kEnd`, or in bulk as spans.
//
// CR LF pairs are left in: the body loop finds them in its own pass over
// the bytes, and the prolog's copy with the same rule (job/body/line_ends.h).
// What the reader delivers does not depend on how the file or device
// split its bytes into reads, but for a terminal in line mode, whose
// reads are the typed lines.
class TextModeReader {
   public:
    static constexpr int kEnd = -1;

    TextModeReader() = default;
    ~TextModeReader();
    TextModeReader(const TextModeReader&) = delete;
    TextModeReader& operator=(const TextModeReader&) = delete;

    // Opens an existing file or device; never creates one. A directory is
    // refused. False when nothing could be opened.
    bool open(const char* name, std::size_t block_size = kBlockSizeByKind);
    // Opens like `open`, but refuses a FIFO, which it finds without
    // waiting for a writer: for a file that must be there already.
    bool open_without_waiting(const char* name, std::size_t block_size = kBlockSizeByKind);
    // Reads a file the reader does not own (standard input) as it is,
    // from where it stands; a directory is refused.
    bool attach(NativeFile file, std::size_t block_size = kBlockSizeByKind);

    int read_byte() {
        if (next_ == end_ && !fill()) return kEnd;
        return *next_++;
    }
    // The bytes of the buffer not yet read, refilling it first when it is
    // empty; they count as read. Empty only at the end.
    std::span<const unsigned char> read_span() {
        if (next_ == end_ && !fill()) return {};
        const std::span<const unsigned char> rest(next_, end_);
        next_ = end_;
        return rest;
    }

    // From now on 0x1A is a byte like any other: the data end only at the
    // end of the file (/Z).
    void keep_ctrl_z() { keep_ctrl_z_ = true; }
    // Reads a regular file again from where reading began; false for
    // anything else.
    bool rewind();

    // Reads the next block now, before the caller commits to anything, so
    // that a file that opens but cannot be read is found early; the block
    // gets the reader's rules as usual when it is delivered. False when
    // the read failed.
    bool read_ahead();

    // True once a read from the file or device has failed.
    bool failed() const { return failed_; }
    bool is_open() const { return file_ != kNoFile; }
    FileIdentity identity() const { return file_info(file_).identity; }
    // Closes the file; the buffer stays for the next open of the reader.
    void close();

   private:
    enum class Kind { file, cooked_device, raw_device };

    bool open_as(const char* name, OpenMode mode, std::size_t block_size);
    bool take(NativeFile file, bool owned, std::size_t block_size);
    bool fill();
    std::ptrdiff_t read_block();
    std::size_t translate(unsigned char* data, std::size_t size);
    std::size_t read_after_line_end(unsigned char* slot);

    struct PageFree {
        void operator()(unsigned char* page) const;
    };

    NativeFile file_ = kNoFile;
    bool owned_ = false;
    Kind kind_ = Kind::file;
    // A page, then the block: read() fills `block_` at the start of a
    // page (much faster than one that is not).
    std::unique_ptr<unsigned char[], PageFree> buffer_;
    unsigned char* block_ = nullptr;
    std::size_t block_size_ = 0;
    const unsigned char* next_ = nullptr;  // the bytes not yet delivered
    const unsigned char* end_ = nullptr;
    bool keep_ctrl_z_ = false;
    std::int64_t start_ = -1;  // where reading began in a regular file
    bool at_end_ = false;
    bool failed_ = false;
    bool ahead_ = false;               // `block_` holds a block read ahead,
    std::ptrdiff_t ahead_result_ = 0;  // and this is what the read returned
};
