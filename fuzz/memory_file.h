#pragma once

#include <string>
#include <string_view>

// A file that lives in memory only (memfd), reachable by a path, so that a
// fuzz run opens real files at tens of thousands of runs a second without
// touching the disk.
class MemoryFile {
   public:
    explicit MemoryFile(std::string_view bytes = {});
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // A name that opens the file afresh, from its first byte.
    const std::string& path() const { return path_; }
    std::string contents() const;

   private:
    int fd_ = -1;
    std::string path_;
};
