/*
 * Written bytes gather in one block that goes to the file when full; after rewind the same block
 * takes what is read back. create must succeed before write, which copies into the block
 * unchecked. A failure stays in failed_ and stops later writes and reads.
 */
#include "job/io/spool_file.h"

#include <algorithm>
#include <cstring>

SpoolFile::~SpoolFile() {
    if (file_ != kNoFile) close_file(file_);
}

bool SpoolFile::create() {
    file_ = open_spool_file();
    if (file_ == kNoFile) return false;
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
        const std::ptrdiff_t n = write_some(file_, buffer_.get() + done, len_ - done);
        if (n <= 0) failed_ = true;
        if (n > 0) done += static_cast<std::size_t>(n);
    }
    // Zero on failure too; once reading has begun, another rewind finds no bytes here to send.
    len_ = 0;
}

bool SpoolFile::rewind() {
    if (file_ == kNoFile) return false;
    send();
    if (!seek_file(file_, 0)) failed_ = true;
    return !failed_;
}

std::span<const unsigned char> SpoolFile::read_span() {
    if (file_ == kNoFile || failed_) return {};
    const std::ptrdiff_t n = read_some(file_, buffer_.get(), kBlockSize);
    if (n < 0) failed_ = true;
    // A read of 0 is the end and leaves failed_ alone.
    if (n <= 0) return {};
    return {buffer_.get(), static_cast<std::size_t>(n)};
}
