#pragma once

#include <cstdint>

// The volume and the file's number on it (device and inode on POSIX,
// volume serial and file index on Windows), so that two names (hard links,
// symlinks, /dev/stdout) can be recognised as the same file.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t index = 0;
    bool regular = false;  // only a regular file can lose its content
    bool valid = false;
};

FileIdentity identity_of_fd(int fd);
bool same_file(const FileIdentity& a, const FileIdentity& b);
