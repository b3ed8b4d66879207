#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "job/io/block_size.h"
#include "job/io/file_identity.h"
#include "job/io/platform.h"

// Writes a DOS text file or a device: every LF leaves as CR LF. Bytes
// collect in the writer's own buffer and go out a block at a time.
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
    // Opens an existing file or device for writing and creates nothing
    // (with `mode` write_existing); says why it failed.
    OpenError open_existing(const char* name, std::size_t block_size = kBlockSizeByKind,
                            OpenMode mode = OpenMode::write_existing);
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
        // Room for the text even with every byte an LF: no check per byte,
        // and a local pointer, since the stores may alias any member.
        unsigned char* const start = buffer_.get() + len_;
        unsigned char* out = start;
        for (const char c : text) {
            if (c == '\n') *out++ = '\r';
            *out++ = static_cast<unsigned char>(c);
        }
        len_ += static_cast<std::size_t>(out - start);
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
    // Direct writing, for a caller that stores many short pieces itself:
    // bytes go at `cursor()`, and `advance_to` takes those up to a new
    // cursor. Up to kDirectBytes bytes may be stored past `block_end()`
    // before `advance_to`, which then sends the whole blocks. The bytes
    // leave as they are, so they must hold no LF. The job writer's body
    // loop, the one user, checks the room once per 64 input bytes.
    static constexpr std::size_t kDirectBytes = 64 * 16 + 64;
    unsigned char* cursor() { return buffer_.get() + len_; }
    unsigned char* block_end() { return buffer_.get() + block_size_; }
    void advance_to(const unsigned char* next) {
        len_ = static_cast<std::size_t>(next - buffer_.get());
        if (len_ >= block_size_) send_whole_blocks();
    }

    // The last byte written, while it is still in the buffer, so that the
    // caller may change it; null when nothing is. Only `flush` and `close`
    // send the last byte: the buffer keeps it otherwise.
    unsigned char* last_written() { return len_ != 0 ? buffer_.get() + len_ - 1 : nullptr; }

    // Writes `format` with its one "%W.Pf" directive filled with `value`.
    void write_formatted(std::string_view format, double value);

    // Sends the buffer to the file; false once any write has failed.
    bool flush();
    // Flushes, then closes a descriptor the writer owns; false when any
    // write, the flush or the close failed.
    bool close();
    bool failed() const { return failed_; }
    bool is_open() const { return file_ != kNoFile; }
    FileIdentity identity() const { return file_info(file_).identity; }

   private:
    void put(unsigned char c) {
        if (len_ == block_size_) flush();
        buffer_[len_++] = c;
    }
    void write_plain_in_blocks(const unsigned char* data, std::size_t size);
    void send_whole_blocks();
    void reset(NativeFile file, bool owned, std::size_t block_size);

    NativeFile file_ = kNoFile;
    bool owned_ = false;
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t block_size_ = 0;
    std::size_t len_ = 0;
    bool failed_ = false;
};
