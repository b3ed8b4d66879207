#include "job/io/text_mode_writer.h"

#include <algorithm>

TextModeWriter::~TextModeWriter() {
    close();
}

bool TextModeWriter::open(const char* name, std::size_t block_size) {
    return open_as(name, OpenMode::write_or_create, block_size) == OpenError::none;
}

OpenError TextModeWriter::open_existing(const char* name, std::size_t block_size) {
    return open_as(name, OpenMode::write_existing, block_size);
}

OpenError TextModeWriter::open_as(const char* name, OpenMode mode, std::size_t block_size) {
    close();
    const Opened opened = open_file(name, mode);
    if (opened.file != kNoFile) reset(opened.file, true, block_size);
    return opened.error;
}

void TextModeWriter::attach(NativeFile file, std::size_t block_size) {
    close();
    reset(file, false, block_size);
}

void TextModeWriter::reset(NativeFile file, bool owned, std::size_t block_size) {
    file_ = file;
    owned_ = owned;
    const bool regular = file_info(file).kind == FileKind::regular;
    block_size_ = block_size_for(block_size, regular);
    capacity_ = block_size_ + kSpareRoom;
    buffer_ = std::make_unique_for_overwrite<unsigned char[]>(capacity_);
    len_ = 0;
    error_ = 0;
}

bool TextModeWriter::truncate() {
    const FileInfo info = file_info(file_);
    if (info.kind == FileKind::unknown) return false;
    if (info.kind != FileKind::regular || info.size == 0) return true;
    return truncate_file(file_);
}

// Fills the buffer up, sends it and goes on, so that the file still gets
// whole blocks.
void TextModeWriter::write_plain_in_blocks(const unsigned char* data, std::size_t size) {
    if (buffer_ == nullptr) return;  // not open
    while (size > 0) {
        if (len_ == block_size_) flush();
        const std::size_t n = std::min(size, block_size_ - len_);
        std::memcpy(buffer_.get() + len_, data, n);
        len_ += n;
        data += n;
        size -= n;
    }
}

// A reservation that does not fit: the whole blocks go first, and when
// the room is still short the buffer grows, once for each larger size.
void TextModeWriter::make_room(std::size_t size) {
    if (buffer_ == nullptr) return;  // not open
    if (len_ >= block_size_) send_whole_blocks();
    if (capacity_ - len_ >= size) return;
    const std::size_t capacity = block_size_ + size;
    auto buffer = std::make_unique_for_overwrite<unsigned char[]>(capacity);
    std::memcpy(buffer.get(), buffer_.get(), len_);
    buffer_ = std::move(buffer);
    capacity_ = capacity;
}

// Sends the whole blocks and moves the bytes after them to the front.
void TextModeWriter::send_whole_blocks() {
    const std::size_t whole = len_ - len_ % block_size_;
    const std::size_t rest = len_ - whole;
    len_ = whole;
    flush();
    std::memmove(buffer_.get(), buffer_.get() + whole, rest);
    len_ = rest;
}

// A short write is continued; after a failure the data is dropped, so
// that a full disk cannot make the writer loop.
bool TextModeWriter::flush() {
    std::size_t done = 0;
    while (error_ == 0 && done < len_) {
        const std::ptrdiff_t n = write_some(file_, buffer_.get() + done, len_ - done);
        if (n < 0) {
            error_ = static_cast<int>(-n);
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    len_ = 0;
    return error_ == 0;
}

bool TextModeWriter::close() {
    if (file_ == kNoFile) return error_ == 0;
    flush();
    const int closed = owned_ ? close_file(file_) : 0;
    if (error_ == 0) error_ = closed;
    file_ = kNoFile;
    buffer_.reset();
    block_size_ = capacity_ = len_ = 0;
    return error_ == 0;
}
