#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "job/io/block_size.h"
#include "job/io/file_identity.h"
#include "job/io/platform.h"

// The one place where an LF becomes CR LF on output: stores `text` at
// `out` with each LF as CR LF and returns where it ends. The console, the
// job's own lines and the body loop's stored line ends all come from here.
constexpr unsigned char* store_dos_text(unsigned char* out, std::string_view text) {
    for (const char c : text) {
        if (c == '\n') *out++ = '\r';
        *out++ = static_cast<unsigned char>(c);
    }
    return out;
}

// Writes a DOS text file or a device: every LF leaves as CR LF. Bytes
// collect in the writer's own buffer and go out a block at a time. A
// write that fails keeps its error number; the bytes after it are dropped.
class TextModeWriter {
   public:
    TextModeWriter() = default;
    ~TextModeWriter();
    TextModeWriter(const TextModeWriter&) = delete;
    TextModeWriter& operator=(const TextModeWriter&) = delete;

    // Opens a file or device for writing, creating a missing file. An
    // existing file is not cut yet: `truncate` does that once the caller
    // knows the file may lose its content.
    bool open(const char* name, std::size_t block_size = kBlockSizeByKind);
    // Opens an existing file or device for writing and creates nothing;
    // says why it failed.
    OpenError open_existing(const char* name, std::size_t block_size = kBlockSizeByKind);
    // Writes to a file the writer does not own (the console).
    void attach(NativeFile file, std::size_t block_size = kBlockSize);
    // Cuts a regular file to length 0; devices, pipes and a file that is
    // empty already are left alone (on ext4 a cut, even of an empty file,
    // makes the close write the whole new content out at once).
    bool truncate();

    void write_byte(unsigned char c) {
        if (c == '\n') put('\r');
        put(c);
    }
    void write_text(std::string_view text) {
        if (2 * text.size() > block_size_ - len_) {
            for (const char c : text) write_byte(static_cast<unsigned char>(c));
            return;
        }
        // Room for the text even with every byte an LF: no check per byte.
        unsigned char* const start = buffer_.get() + len_;
        len_ += static_cast<std::size_t>(store_dos_text(start, text) - start);
    }
    // Writes bytes that hold no LF, as they are, copied in bulk.
    void write_plain(const unsigned char* data, std::size_t size) {
        if (size > block_size_ - len_) {
            write_plain_in_blocks(data, size);
            return;
        }
        std::memcpy(buffer_.get() + len_, data, size);
        len_ += size;
    }
    // Room for `size` bytes, for a caller that stores many short pieces
    // itself: it stores them from the place returned on, and `commit`
    // takes those up to where they end. Until then they are not written.
    // The bytes leave as they are, so they must hold no LF. Up to
    // kSpareRoom bytes are had without moving the buffer; more make it
    // grow, once for each larger size.
    static constexpr std::size_t kSpareRoom = std::size_t{8} * 1024;
    unsigned char* reserve(std::size_t size) {
        if (capacity_ - len_ < size) make_room(size);
        return buffer_.get() + len_;
    }
    void commit(const unsigned char* end) {
        len_ = static_cast<std::size_t>(end - buffer_.get());
        if (len_ >= block_size_) send_whole_blocks();
    }

    // Sends the buffer to the file; false once any write has failed.
    bool flush();
    // Flushes, then closes a descriptor the writer owns; false when any
    // write, the flush or the close failed.
    bool close();
    bool failed() const { return error_ != 0; }
    // The errno of the first write or close that failed; 0 while none has.
    int error() const { return error_; }
    std::size_t block_size() const { return block_size_; }
    bool is_open() const { return file_ != kNoFile; }
    FileIdentity identity() const { return file_info(file_).identity; }

   private:
    void put(unsigned char c) {
        if (len_ == block_size_) flush();
        buffer_[len_++] = c;
    }
    void write_plain_in_blocks(const unsigned char* data, std::size_t size);
    void make_room(std::size_t size);
    void send_whole_blocks();
    OpenError open_as(const char* name, OpenMode mode, std::size_t block_size);
    void reset(NativeFile file, bool owned, std::size_t block_size);

    NativeFile file_ = kNoFile;
    bool owned_ = false;
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t block_size_ = 0;
    std::size_t capacity_ = 0;  // the buffer's size: a block and the spare room, or more
    std::size_t len_ = 0;
    int error_ = 0;
};
