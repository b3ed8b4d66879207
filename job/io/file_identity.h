#pragma once

#include <cstdint>
#include <ctime>

// The volume and the file's number on it (device and inode on POSIX,
// volume serial and file index on Windows), so that two names (hard links,
// symlinks, /dev/stdout) can be recognised as the same file.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t index = 0;
    bool regular = false;      // a regular file: it can be read again
    std::time_t modified = 0;  // the time of the last change
    // A character device (a terminal, /dev/null) takes what is written
    // without giving it back: it may be read and written in one run.
    // Anything else would be read as it is written.
    bool character_device = false;
    bool valid = false;
};

// The identity of the file `name` names, without opening it for data; in
// the platform layer, as is the identity of an open file (file_info).
FileIdentity identity_of_path(const char* name);
bool same_file(const FileIdentity& a, const FileIdentity& b);
