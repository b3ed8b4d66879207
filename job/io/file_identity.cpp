#include "job/io/file_identity.h"

#include <sys/stat.h>

namespace {

FileIdentity from_stat(const struct stat& st) {
    FileIdentity id;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.regular = S_ISREG(st.st_mode);
    id.modified = st.st_mtime;
    id.character_device = S_ISCHR(st.st_mode);
    id.valid = true;
    return id;
}

}  // namespace

FileIdentity identity_of_fd(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return {};
    return from_stat(st);
}

FileIdentity identity_of_path(const char* path) {
    struct stat st {};
    if (stat(path, &st) != 0) return {};
    return from_stat(st);
}

bool same_file(const FileIdentity& a, const FileIdentity& b) {
    return a.valid && b.valid && a.device == b.device && a.inode == b.inode;
}
