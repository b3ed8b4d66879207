#include "job/io/text_mode_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace {

constexpr std::size_t kPage = 4096;

// A terminal in canonical mode hands over whole typed lines; every other
// character device delivers bytes as they come and counts as raw.
bool is_cooked_terminal(int fd) {
    struct termios tio {};
    return isatty(fd) && tcgetattr(fd, &tio) == 0 && (tio.c_lflag & ICANON) != 0;
}

ssize_t read_retrying(int fd, unsigned char* data, std::size_t size) {
    ssize_t n;
    do {
        n = ::read(fd, data, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

}  // namespace

TextModeReader::~TextModeReader() {
    close();
}

void TextModeReader::PageFree::operator()(unsigned char* page) const {
    ::operator delete[](page, std::align_val_t{kPage});
}

bool TextModeReader::open(const char* name, std::size_t block_size) {
    close();
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    if (take(fd, true, block_size)) return true;
    ::close(fd);
    return false;
}

bool TextModeReader::open_without_waiting(const char* name, std::size_t block_size) {
    close();
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    // Reads wait for data again once the type is known.
    if (fstat(fd, &st) == 0 && !S_ISFIFO(st.st_mode) && fcntl(fd, F_SETFL, 0) == 0 &&
        take(fd, true, block_size))
        return true;
    ::close(fd);
    return false;
}

bool TextModeReader::attach(int fd, std::size_t block_size) {
    close();
    return take(fd, false, block_size);
}

bool TextModeReader::take(int fd, bool owned, std::size_t block_size) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) return false;
    fd_ = fd;
    owned_ = owned;
    kind_ = Kind::file;
    if (S_ISCHR(st.st_mode))
        kind_ = is_cooked_terminal(fd) ? Kind::cooked_device : Kind::raw_device;
    block_size_ = block_size_for(block_size, S_ISREG(st.st_mode));
    // Not touched here: only the pages that a read fills take memory. The
    // byte after the block takes what a terminal sends after a typed CR.
    buffer_.reset(static_cast<unsigned char*>(
        ::operator new[](kPage + block_size_ + 1, std::align_val_t{kPage})));
    block_ = buffer_.get() + kPage;
    next_ = end_ = block_;
    at_end_ = failed_ = ahead_ = keep_ctrl_z_ = false;
    start_ = S_ISREG(st.st_mode) ? lseek(fd, 0, SEEK_CUR) : -1;
    return true;
}

bool TextModeReader::rewind() {
    if (fd_ < 0 || start_ < 0 || lseek(fd_, start_, SEEK_SET) != start_) return false;
    next_ = end_ = block_;
    at_end_ = ahead_ = false;
    return true;
}

void TextModeReader::close() {
    if (fd_ >= 0 && owned_) ::close(fd_);
    fd_ = -1;
    buffer_.reset();
    block_ = nullptr;
    next_ = end_ = nullptr;
    at_end_ = true;
    ahead_ = false;
}

bool TextModeReader::read_ahead() {
    if (ahead_) return ahead_result_ >= 0;
    if (fd_ < 0 || at_end_ || next_ != end_) return !failed_;
    ahead_result_ = read_retrying(fd_, block_, block_size_);
    ahead_ = true;
    return ahead_result_ >= 0;
}

// The next block from the file, or the one read ahead.
ssize_t TextModeReader::read_block() {
    if (!ahead_) return read_retrying(fd_, block_, block_size_);
    ahead_ = false;
    return ahead_result_;
}

// Reads the next block and applies the rules to it; false at the end of
// the data, which stays the end from then on. A block that the rules
// leave empty makes it read on.
bool TextModeReader::fill() {
    next_ = end_ = block_;
    while (next_ == end_) {
        if (at_end_ || fd_ < 0) return false;
        const ssize_t n = read_block();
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
    const ssize_t n = read_retrying(fd_, slot, 1);
    failed_ = failed_ || n < 0;
    if (n <= 0 || (*slot == 0x1A && !keep_ctrl_z_)) {
        at_end_ = true;
        return 0;
    }
    return *slot == '\n' ? 0 : 1;
}
