#include "job/io/file_identity.h"

#include <sys/stat.h>

FileIdentity identity_of_fd(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return {};
    return {st.st_dev, st.st_ino, S_ISCHR(st.st_mode), true};
}

bool same_file(const FileIdentity& a, const FileIdentity& b) {
    return a.valid && b.valid && a.device == b.device && a.index == b.index;
}
