#include "job/io/spool_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

ssize_t retrying(ssize_t (*call)(int, void*, std::size_t), int fd, void* data, std::size_t size) {
    ssize_t n;
    do {
        n = call(fd, data, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

ssize_t read_call(int fd, void* data, std::size_t size) {
    return ::read(fd, data, size);
}

ssize_t write_call(int fd, void* data, std::size_t size) {
    return ::write(fd, data, size);
}

// An unlinked file in `folder`: O_TMPFILE where the file system has it,
// else a named one removed at once.
int unlinked_file_in(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
    std::string name = folder + "/vantrel-XXXXXX";
    const int named = mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0) unlink(name.c_str());
    return named;
}

}  // namespace

SpoolFile::~SpoolFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool SpoolFile::create() {
    const char* folder = std::getenv("TMPDIR");
    fd_ = unlinked_file_in(folder != nullptr && *folder != '\0' ? folder : "/tmp");
    if (fd_ < 0) fd_ = unlinked_file_in("/tmp");
    if (fd_ < 0) return false;
    buffer_ = std::make_unique_for_overwrite<unsigned char[]>(kBlockSize);
    return true;
}

void SpoolFile::write(std::span<const unsigned char> bytes) {
    while (!bytes.empty() && !failed_) {
        const std::size_t n = std::min(bytes.size(), kBlockSize - len_);
        std::memcpy(buffer_.get() + len_, bytes.data(), n);
        len_ += n;
        bytes = bytes.subspan(n);
        if (len_ == kBlockSize) send();
    }
}

// Short writes are looped; a failed one ends the spool.
void SpoolFile::send() {
    std::size_t done = 0;
    while (done < len_ && !failed_) {
        const ssize_t n = retrying(write_call, fd_, buffer_.get() + done, len_ - done);
        if (n <= 0) failed_ = true;
        if (n > 0) done += static_cast<std::size_t>(n);
    }
    len_ = 0;
}

bool SpoolFile::rewind() {
    if (fd_ < 0) return false;
    send();
    if (lseek(fd_, 0, SEEK_SET) != 0) failed_ = true;
    return !failed_;
}

std::span<const unsigned char> SpoolFile::read_span() {
    if (fd_ < 0 || failed_) return {};
    const ssize_t n = retrying(read_call, fd_, buffer_.get(), kBlockSize);
    if (n < 0) failed_ = true;
    if (n <= 0) return {};
    return {buffer_.get(), static_cast<std::size_t>(n)};
}
