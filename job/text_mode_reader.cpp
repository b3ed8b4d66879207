#include "job/text_mode_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace {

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

bool TextModeReader::open(const char* name, std::size_t block_size) {
    close();
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    kind_ = Kind::file;
    if (S_ISCHR(st.st_mode))
        kind_ = is_cooked_terminal(fd) ? Kind::cooked_device : Kind::raw_device;
    block_size_ = block_size == 0 ? 1 : block_size;
    buffer_ = std::make_unique<unsigned char[]>(block_size_);
    pos_ = len_ = 0;
    at_end_ = failed_ = false;
    return true;
}

void TextModeReader::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    buffer_.reset();
    pos_ = len_ = 0;
    at_end_ = true;
}

// Refills the buffer with the next block; false at the end of the data,
// which stays the end from then on.
bool TextModeReader::fill() {
    if (at_end_ || fd_ < 0) return false;
    pos_ = len_ = 0;
    const ssize_t n = read_retrying(fd_, buffer_.get(), block_size_);
    if (n <= 0) {
        failed_ = n < 0;
        at_end_ = true;
        return false;
    }
    len_ = static_cast<std::size_t>(n);
    return true;
}

int TextModeReader::end_data() {
    at_end_ = true;
    pos_ = len_ = 0;
    return kEnd;
}

// A CR has been taken. Before an LF it disappears, even when the LF only
// comes with the next block; otherwise it stays a CR.
int TextModeReader::after_cr() {
    if (pos_ == len_ && kind_ != Kind::file) {
        // A CR that ends one read from a device is a typed line end; a
        // terminal in line mode sends one more byte after it, which goes.
        if (kind_ == Kind::cooked_device) {
            unsigned char dropped = 0;
            if (read_retrying(fd_, &dropped, 1) < 0) failed_ = true;
        }
        return '\n';
    }
    if (pos_ == len_ && !fill()) return '\r';
    if (buffer_[pos_] != '\n') return '\r';
    ++pos_;
    return '\n';
}
