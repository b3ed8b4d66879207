/*
 * Keeps a file in memory behind a path: the constructor fills it, other code opens it by that
 * path, and contents reads back what it then holds, while a failure to create, fill or read it
 * ends the process.
 */
#include "fuzz/memory_file.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void give_up(const char* what) {
    perror(what);
    std::abort();
}

}  // namespace

MemoryFile::MemoryFile(std::string_view bytes) {
    fd_ = memfd_create("vantrel-fuzz", MFD_CLOEXEC);
    if (fd_ < 0) give_up("memfd_create");
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n <= 0) give_up("write to memfd");
        done += static_cast<std::size_t>(n);
    }
    // Opening this path gives a new file offset at zero, though fd_ itself stands after the bytes
    // written; it works only while fd_ is open.
    path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemoryFile::~MemoryFile() {
    ::close(fd_);
}

std::string MemoryFile::contents() const {
    struct stat st {};
    if (fstat(fd_, &st) != 0) give_up("fstat memfd");
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        // A read of 0 bytes means the file shrank after fstat; without this the loop would not
        // end.
        if (n <= 0) give_up("read memfd");
        done += static_cast<std::size_t>(n);
    }
    return bytes;
}
