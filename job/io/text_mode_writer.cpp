#include "job/io/text_mode_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

TextModeWriter::~TextModeWriter() {
    close();
}

bool TextModeWriter::open(const char* name, std::size_t block_size) {
    close();
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return false;
    reset(fd, true, block_size);
    return true;
}

bool TextModeWriter::open_existing(const char* name, std::size_t block_size) {
    close();
    const int fd = ::open(name, O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    reset(fd, true, block_size);
    return true;
}

void TextModeWriter::attach(int fd, std::size_t block_size) {
    close();
    reset(fd, false, block_size);
}

void TextModeWriter::reset(int fd, bool owned, std::size_t block_size) {
    fd_ = fd;
    owned_ = owned;
    struct stat st {};
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    block_size_ = block_size_for(block_size, regular);
    capacity_ = block_size_ + kSpareRoom;
    buffer_ = std::make_unique_for_overwrite<unsigned char[]>(capacity_);
    len_ = 0;
    error_ = 0;
}

bool TextModeWriter::truncate() {
    struct stat st {};
    if (fstat(fd_, &st) != 0) return false;
    if (!S_ISREG(st.st_mode) || st.st_size == 0) return true;
    return ftruncate(fd_, 0) == 0;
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

// A short write is continued and EINTR retried; after a failure the data
// is dropped, so that a full disk cannot make the writer loop.
bool TextModeWriter::flush() {
    std::size_t done = 0;
    while (error_ == 0 && done < len_) {
        const ssize_t n = ::write(fd_, buffer_.get() + done, len_ - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_ = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    len_ = 0;
    return error_ == 0;
}

bool TextModeWriter::close() {
    if (fd_ < 0) return error_ == 0;
    flush();
    if (owned_ && ::close(fd_) != 0 && errno != EINTR && error_ == 0) error_ = errno;
    fd_ = -1;
    buffer_.reset();
    block_size_ = capacity_ = len_ = 0;
    return error_ == 0;
}
