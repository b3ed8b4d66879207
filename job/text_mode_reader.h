#pragma once

#include <cstddef>
#include <memory>
#include <span>

#include "job/block_size.h"
#include "job/file_identity.h"

// Reads a DOS text file or a device: CR LF arrives as LF, a byte 0x1A
// ends the data. Bytes come back as 0 to 255, the end as `kEnd`, or in
// bulk as spans.
//
// Each block is translated in place as it arrives, so that the buffer
// holds exactly the bytes to deliver. A CR that ends a block of a file
// waits for the next block, whose first byte decides whether it goes.
class TextModeReader {
   public:
    static constexpr int kEnd = -1;

    TextModeReader() = default;
    ~TextModeReader();
    TextModeReader(const TextModeReader&) = delete;
    TextModeReader& operator=(const TextModeReader&) = delete;

    // Opens an existing file or device; never creates one. A directory is
    // refused. False when nothing could be opened.
    bool open(const char* name, std::size_t block_size = kBlockSize);
    // Reads a descriptor the reader does not own (standard input) as it
    // is, from where it stands; a directory is refused.
    bool attach(int fd, std::size_t block_size = kBlockSize);

    int read_byte() {
        if (pos_ == len_ && !fill()) return kEnd;
        return buffer_[pos_++];
    }
    // The bytes of the buffer not yet read, refilling it first when it is
    // empty; they count as read. Empty only at the end.
    std::span<const unsigned char> read_span() {
        if (pos_ == len_ && !fill()) return {};
        const std::span<const unsigned char> rest(buffer_.get() + pos_, len_ - pos_);
        pos_ = len_;
        return rest;
    }

    // True once a read from the file or device has failed.
    bool failed() const { return failed_; }
    bool is_open() const { return fd_ >= 0; }
    FileIdentity identity() const { return identity_of_fd(fd_); }
    void close();

   private:
    enum class Kind { file, cooked_device, raw_device };

    bool take(int fd, bool owned, std::size_t block_size);
    bool fill();
    std::size_t translate(std::size_t size);
    std::size_t read_after_line_end(unsigned char* slot);

    int fd_ = -1;
    bool owned_ = false;
    Kind kind_ = Kind::file;
    // One byte more than a block, for a CR held back from the last one.
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t block_size_ = 0;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    bool held_cr_ = false;  // the last block ended in a CR, not yet delivered
    bool at_end_ = false;
    bool failed_ = false;
};
