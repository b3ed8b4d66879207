#include "job/io/text_mode_reader.h"

#include <cstring>
#include <new>

namespace {

constexpr std::size_t kPage = 4096;

}  // namespace

TextModeReader::~TextModeReader() {
    close();
}

void TextModeReader::PageFree::operator()(unsigned char* page) const {
    ::operator delete[](page, std::align_val_t{kPage});
}

bool TextModeReader::open(const char* name, std::size_t block_size) {
    return open_as(name, OpenMode::read, block_size);
}

bool TextModeReader::open_without_waiting(const char* name, std::size_t block_size) {
    return open_as(name, OpenMode::read_no_wait, block_size);
}

bool TextModeReader::open_as(const char* name, OpenMode mode, std::size_t block_size) {
    close();
    const Opened opened = open_file(name, mode);
    if (opened.file == kNoFile) return false;
    if (take(opened.file, true, block_size)) return true;
    close_file(opened.file);
    return false;
}

bool TextModeReader::attach(NativeFile file, std::size_t block_size) {
    close();
    return take(file, false, block_size);
}

// A terminal in line mode hands over whole typed lines; every other
// character device delivers bytes as they come and counts as raw.
bool TextModeReader::take(NativeFile file, bool owned, std::size_t block_size) {
    const FileKind kind = file_info(file).kind;
    if (kind == FileKind::directory || kind == FileKind::unknown) return false;
    file_ = file;
    owned_ = owned;
    kind_ = Kind::file;
    if (kind == FileKind::line_terminal) kind_ = Kind::cooked_device;
    if (kind == FileKind::character_device) kind_ = Kind::raw_device;
    const std::size_t size = block_size_for(block_size, kind == FileKind::regular);
    // Not touched here: only the pages that a read fills take memory. The
    // byte after the block takes what a terminal sends after a typed CR.
    // A reader opened again for a file of the same kind, as for each input
    // of a list in turn, keeps its buffer.
    if (!buffer_ || size != block_size_)
        buffer_.reset(static_cast<unsigned char*>(
            ::operator new[](kPage + size + 1, std::align_val_t{kPage})));
    block_size_ = size;
    block_ = buffer_.get() + kPage;
    next_ = end_ = block_;
    at_end_ = failed_ = ahead_ = keep_ctrl_z_ = false;
    start_ = kind == FileKind::regular ? file_offset(file) : -1;
    return true;
}

bool TextModeReader::rewind() {
    if (file_ == kNoFile || start_ < 0 || !seek_file(file_, start_)) return false;
    next_ = end_ = block_;
    at_end_ = ahead_ = false;
    return true;
}

void TextModeReader::close() {
    if (file_ != kNoFile && owned_) close_file(file_);
    file_ = kNoFile;
    block_ = nullptr;
    next_ = end_ = nullptr;
    at_end_ = true;
    ahead_ = false;
}

bool TextModeReader::read_ahead() {
    if (ahead_) return ahead_result_ >= 0;
    if (file_ == kNoFile || at_end_ || next_ != end_) return !failed_;
    ahead_result_ = read_some(file_, block_, block_size_);
    ahead_ = true;
    return ahead_result_ >= 0;
}

// The next block from the file, or the one read ahead.
std::ptrdiff_t TextModeReader::read_block() {
    if (!ahead_) return read_some(file_, block_, block_size_);
    ahead_ = false;
    return ahead_result_;
}

// Reads the next block and applies the rules to it; false at the end of
// the data, which stays the end from then on. A block that the rules
// leave empty makes it read on.
bool TextModeReader::fill() {
    next_ = end_ = block_;
    while (next_ == end_) {
        if (at_end_ || file_ == kNoFile) return false;
        const std::ptrdiff_t n = read_block();
        if (n <= 0) {
            // The end of the file, or a read error.
            failed_ = n < 0;
            at_end_ = true;
            return false;
        }
        end_ = block_ + translate(block_, static_cast<std::size_t>(n));
    }
    return true;
}

// The reader's rules for the `size` bytes at `data`: a 0x1A ends the
// data, and a CR that ends a read from a terminal in line mode is a typed
// line end.
std::size_t TextModeReader::translate(unsigned char* data, std::size_t size) {
    if (const void* ctrl_z = keep_ctrl_z_ ? nullptr : std::memchr(data, 0x1A, size)) {
        at_end_ = true;
        return static_cast<std::size_t>(static_cast<const unsigned char*>(ctrl_z) - data);
    }
    if (kind_ != Kind::cooked_device || data[size - 1] != '\r') return size;
    data[size - 1] = '\n';
    return size + read_after_line_end(data + size);
}

// A terminal in line mode that turns CR into LF sends that LF after the
// typed CR, and it goes. Without that translation (stty -icrnl) the next
// byte is the first of the next line and stays at `slot`: 1 byte then, else
// 0. A 0x1A or the end of the device ends the data.
std::size_t TextModeReader::read_after_line_end(unsigned char* slot) {
    const std::ptrdiff_t n = read_some(file_, slot, 1);
    failed_ = failed_ || n < 0;
    if (n <= 0 || (*slot == 0x1A && !keep_ctrl_z_)) {
        at_end_ = true;
        return 0;
    }
    return *slot == '\n' ? 0 : 1;
}
