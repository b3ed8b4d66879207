#pragma once

#include <cstddef>
#include <memory>

#include "job/block_size.h"
#include "job/file_identity.h"

// Reads a DOS text file or a device: CR LF arrives as LF, a byte 0x1A
// ends the data. Bytes come back as 0 to 255, the end as `kEnd`.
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

    int read_byte() {
        if (pos_ == len_ && !fill()) return kEnd;
        const unsigned char c = buffer_[pos_++];
        if (c == 0x1A) return end_data();
        if (c != '\r') return c;
        return after_cr();
    }

    // True once a read from the file or device has failed.
    bool failed() const { return failed_; }
    bool is_open() const { return fd_ >= 0; }
    FileIdentity identity() const { return identity_of_fd(fd_); }
    void close();

   private:
    enum class Kind { file, cooked_device, raw_device };

    bool fill();
    int end_data();
    int after_cr();

    int fd_ = -1;
    Kind kind_ = Kind::file;
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t block_size_ = 0;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    bool at_end_ = false;
    bool failed_ = false;
};
