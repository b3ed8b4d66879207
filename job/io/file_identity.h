#pragma once

#include <sys/types.h>

// Device and inode of an open file, so that two names (hard links,
// symlinks, /dev/stdout) can be recognised as the same file.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool regular = false;  // only a regular file can lose its content
    time_t modified = 0;   // the time of the last change
    bool valid = false;
};

FileIdentity identity_of_fd(int fd);
FileIdentity identity_of_path(const char* path);
bool same_file(const FileIdentity& a, const FileIdentity& b);
