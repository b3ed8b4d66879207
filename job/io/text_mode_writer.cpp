#include "job/io/text_mode_writer.h"

#include <algorithm>

#include "job/fixed_format.h"

TextModeWriter::~TextModeWriter() {
    close();
}

bool TextModeWriter::open(const char* name, std::size_t block_size) {
    return open_existing(name, block_size, OpenMode::write_or_create) == OpenError::none;
}

OpenError TextModeWriter::open_existing(const char* name, std::size_t block_size, OpenMode mode) {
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
    buffer_ = std::make_unique_for_overwrite<unsigned char[]>(block_size_ + kDirectBytes);
    len_ = 0;
    failed_ = false;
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

// Sends the whole blocks and moves the bytes after them to the front. The
// last block stays when nothing follows it, so that the last byte written
// is still there.
void TextModeWriter::send_whole_blocks() {
    std::size_t whole = len_ - len_ % block_size_;
    if (whole == len_) whole -= block_size_;
    if (whole == 0) return;
    const std::size_t rest = len_ - whole;
    len_ = whole;
    flush();
    std::memmove(buffer_.get(), buffer_.get() + whole, rest);
    len_ = rest;
}

void TextModeWriter::write_formatted(std::string_view format, double value) {
    const std::size_t percent = format.find('%');
    const std::size_t f = format.find('f', percent);
    if (percent == std::string_view::npos || f == std::string_view::npos) {
        write_text(format);
        return;
    }
    const FixedFormat directive =
        parse_fixed_directive(format.substr(percent + 1, f - percent - 1));
    write_text(format.substr(0, percent));
    write_text(format_fixed(value, directive));
    write_text(format.substr(f + 1));
}

// A short write is continued; after a failure the data is dropped, so
// that a full disk cannot make the writer loop.
bool TextModeWriter::flush() {
    std::size_t done = 0;
    while (!failed_ && done < len_) {
        const std::ptrdiff_t n = write_some(file_, buffer_.get() + done, len_ - done);
        if (n <= 0) {
            failed_ = true;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    len_ = 0;
    return !failed_;
}

bool TextModeWriter::close() {
    if (file_ == kNoFile) return !failed_;
    flush();
    if (owned_ && !close_file(file_)) failed_ = true;
    file_ = kNoFile;
    buffer_.reset();
    block_size_ = 0;
    return !failed_;
}
