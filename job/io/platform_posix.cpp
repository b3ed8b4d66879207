// The POSIX half of the platform layer.
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "job/io/platform.h"

namespace {

int descriptor(NativeFile file) {
    return static_cast<int>(file);
}

int open_flags(OpenMode mode) {
    constexpr int kAlways = O_CLOEXEC | O_NOCTTY;
    switch (mode) {
        case OpenMode::read:
            return O_RDONLY | kAlways;
        case OpenMode::read_no_wait:
            return O_RDONLY | O_NONBLOCK | kAlways;
        case OpenMode::write_existing:
            return O_WRONLY | kAlways;
        case OpenMode::write_or_create:
            return O_WRONLY | O_CREAT | kAlways;
        case OpenMode::create_new:
            return O_WRONLY | O_CREAT | O_EXCL | kAlways;
    }
    return O_RDONLY | kAlways;
}

OpenError open_error(int error) {
    if (error == ENOENT) return OpenError::missing;
    if (error == EEXIST) return OpenError::exists;
    return OpenError::other;
}

// A terminal in canonical mode hands over whole typed lines; every other
// character device delivers bytes as they come.
FileKind kind_of_character_device(int fd) {
    struct termios tio {};
    const bool line_mode = isatty(fd) && tcgetattr(fd, &tio) == 0 && (tio.c_lflag & ICANON) != 0;
    return line_mode ? FileKind::line_terminal : FileKind::character_device;
}

FileKind kind_of(int fd, mode_t mode) {
    if (S_ISREG(mode)) return FileKind::regular;
    if (S_ISDIR(mode)) return FileKind::directory;
    if (S_ISCHR(mode)) return kind_of_character_device(fd);
    return FileKind::other;
}

FileIdentity identity_from(const struct stat& st) {
    FileIdentity id;
    id.device = st.st_dev;
    id.index = st.st_ino;
    id.regular = S_ISREG(st.st_mode);
    id.modified = st.st_mtime;
    id.character_device = S_ISCHR(st.st_mode);
    id.valid = true;
    return id;
}

// Opened without waiting, a FIFO is known by its type before any writer
// comes; anything else reads and waits for data as usual from then on.
bool keep_unless_fifo(int fd) {
    struct stat st {};
    if (fstat(fd, &st) == 0 && !S_ISFIFO(st.st_mode) && fcntl(fd, F_SETFL, 0) == 0) return true;
    ::close(fd);
    return false;
}

}  // namespace

Opened open_file(const char* name, OpenMode mode) {
    int fd;
    do {
        fd = ::open(name, open_flags(mode), 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return {kNoFile, open_error(errno)};
    if (mode == OpenMode::read_no_wait && !keep_unless_fifo(fd)) return {kNoFile, OpenError::other};
    return {fd, OpenError::none};
}

std::ptrdiff_t read_some(NativeFile file, unsigned char* data, std::size_t size) {
    ssize_t n;
    do {
        n = ::read(descriptor(file), data, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

std::ptrdiff_t write_some(NativeFile file, const unsigned char* data, std::size_t size) {
    ssize_t n;
    do {
        n = ::write(descriptor(file), data, size);
    } while (n < 0 && errno == EINTR);
    if (n > 0) return n;
    return n < 0 ? -errno : -EIO;
}

// A close that EINTR interrupted has closed the descriptor on Linux.
int close_file(NativeFile file) {
    if (::close(descriptor(file)) == 0 || errno == EINTR) return 0;
    return errno;
}

bool truncate_file(NativeFile file) {
    return ftruncate(descriptor(file), 0) == 0;
}

std::int64_t file_offset(NativeFile file) {
    return lseek(descriptor(file), 0, SEEK_CUR);
}

bool seek_file(NativeFile file, std::int64_t offset) {
    return lseek(descriptor(file), offset, SEEK_SET) == offset;
}

namespace {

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

NativeFile open_spool_file() {
    const char* folder = std::getenv("TMPDIR");
    int fd = unlinked_file_in(folder != nullptr && *folder != '\0' ? folder : "/tmp");
    if (fd < 0) fd = unlinked_file_in("/tmp");
    return fd < 0 ? kNoFile : fd;
}

bool remove_file(const char* name) {
    return unlink(name) == 0;
}

FileInfo file_info(NativeFile file) {
    const int fd = descriptor(file);
    struct stat st {};
    if (fstat(fd, &st) != 0) return {};
    const bool regular = S_ISREG(st.st_mode);
    return {kind_of(fd, st.st_mode), regular ? static_cast<std::uint64_t>(st.st_size) : 0,
            identity_from(st)};
}

FileIdentity identity_of_path(const char* name) {
    struct stat st {};
    if (stat(name, &st) != 0) return {};
    return identity_from(st);
}

NativeFile standard_file(StandardStream stream) {
    const int fd = static_cast<int>(stream);
    const bool closed = fcntl(fd, F_GETFD) < 0 && errno == EBADF;
    return closed ? kNoFile : fd;
}

// The read end lands on the first closed descriptor, the lowest free one,
// and the write end on the next closed one or above 2; the read end then
// takes the places of the others, the write end's included.
bool guard_closed_standard_files(const std::array<bool, 3>& closed, FileIdentity& guard) {
    int ends[2];
    if (pipe(ends) != 0) return false;
    bool guarded = true;
    for (int fd = ends[0] + 1; fd < 3; ++fd) {
        if (closed[static_cast<std::size_t>(fd)] && dup2(ends[0], fd) != fd) guarded = false;
    }
    if (ends[1] > 2) ::close(ends[1]);
    guard = file_info(ends[0]).identity;
    return guarded;
}

bool is_open_for(NativeFile file, bool writing) {
    const int flags = fcntl(descriptor(file), F_GETFL);
    if (flags < 0) return false;
    const int access = flags & O_ACCMODE;
    return access == O_RDWR || access == (writing ? O_WRONLY : O_RDONLY);
}
