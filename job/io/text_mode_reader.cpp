#include "job/io/text_mode_reader.h"

#include <cstring>
#include <new>

namespace {

constexpr std::size_t kPage = 4096;

// Removes, in place, every CR that an LF follows; returns the new size.
std::size_t drop_cr_before_lf(unsigned char* data, std::size_t size) {
    const unsigned char* const end = data + size;
    unsigned char* kept = data;        // the end of the bytes kept so far
    const unsigned char* from = data;  // the start of the bytes not moved yet
    const unsigned char* search = data;
    while (const void* found = std::memchr(search, '\r', static_cast<std::size_t>(end - search))) {
        const auto* cr = static_cast<const unsigned char*>(found);
        search = cr + 1;
        if (search == end || *search != '\n') continue;
        const auto n = static_cast<std::size_t>(cr - from);
        if (kept != from) std::memmove(kept, from, n);
        kept += n;
        from = search;
    }
    const auto n = static_cast<std::size_t>(end - from);
    if (kept != from) std::memmove(kept, from, n);
    return static_cast<std::size_t>(kept + n - data);
}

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
    block_size_ = block_size_for(block_size, kind == FileKind::regular);
    // Not touched here: only the pages that a read fills take memory. The
    // byte after the block takes what a terminal sends after a typed CR.
    buffer_.reset(static_cast<unsigned char*>(
        ::operator new[](kPage + block_size_ + 1, std::align_val_t{kPage})));
    block_ = buffer_.get() + kPage;
    next_ = end_ = block_;
    held_cr_ = at_end_ = failed_ = leave_pairs_ = ahead_ = false;
    return true;
}

void TextModeReader::close() {
    if (file_ != kNoFile && owned_) close_file(file_);
    file_ = kNoFile;
    buffer_.reset();
    block_ = nullptr;
    next_ = end_ = nullptr;
    held_cr_ = false;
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

// Reads the next block behind a held-back CR and translates it; false at
// the end of the data, which stays the end from then on. A held-back CR
// that is all there is to deliver makes it read on.
bool TextModeReader::fill() {
    next_ = end_ = block_;
    while (next_ == end_) {
        if (at_end_ || file_ == kNoFile) return false;
        const std::size_t held = held_cr_ ? 1 : 0;
        unsigned char* const data = block_ - held;
        block_[-1] = '\r';  // the held CR, if any, goes before the new block
        held_cr_ = false;
        const std::ptrdiff_t n = read_block();
        next_ = data;
        if (n <= 0) {
            // The end of the file, or a read error, leaves a held CR a CR.
            failed_ = n < 0;
            at_end_ = true;
            end_ = data + held;
            break;
        }
        end_ = data + translate(data, held + static_cast<std::size_t>(n));
    }
    return next_ != end_;
}

// The text-mode rules for the `size` bytes at `data`, of which the first
// may be a CR held back from the block before.
std::size_t TextModeReader::translate(unsigned char* data, std::size_t size) {
    if (const void* ctrl_z = std::memchr(data, 0x1A, size)) {
        // The data ends here; a CR before the 0x1A stays a CR.
        size = static_cast<std::size_t>(static_cast<const unsigned char*>(ctrl_z) - data);
        at_end_ = true;
    } else if (data[size - 1] == '\r' && kind_ == Kind::file) {
        held_cr_ = true;
        --size;
    } else if (data[size - 1] == '\r') {
        // A CR that ends one read from a device is a typed line end. The
        // LF it becomes is no LF of the device, so a CR before it stays.
        const std::size_t kept = drop_cr_before_lf(data, size - 1);
        data[kept] = '\n';
        if (kind_ != Kind::cooked_device) return kept + 1;
        return kept + 1 + read_after_line_end(data + kept + 1);
    }
    return pairs_left_to_caller() ? size : drop_cr_before_lf(data, size);
}

// A terminal in line mode that turns CR into LF sends that LF after the
// typed CR, and it goes. Without that translation (stty -icrnl) the next
// byte is the first of the next line and stays at `slot`: 1 byte then, else
// 0. A 0x1A or the end of the device ends the data.
std::size_t TextModeReader::read_after_line_end(unsigned char* slot) {
    const std::ptrdiff_t n = read_some(file_, slot, 1);
    failed_ = failed_ || n < 0;
    if (n <= 0 || *slot == 0x1A) {
        at_end_ = true;
        return 0;
    }
    return *slot == '\n' ? 0 : 1;
}
