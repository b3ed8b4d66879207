#pragma once

#include <sys/types.h>

// Device and inode of an open file, so that two names (hard links,
// symlinks, /dev/stdout) can be recognised as the same file.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool regular = false;  // a regular file: it can be read again
    time_t modified = 0;   // the time of the last change
    // A character device (a terminal, /dev/null) takes what is written
    // without giving it back: it may be read and written in one run.
    // Anything else would be read as it is written.
    bool character_device = false;
    bool valid = false;
};

FileIdentity identity_of_fd(int fd);
FileIdentity identity_of_path(const char* path);
bool same_file(const FileIdentity& a, const FileIdentity& b);
