#pragma once

#include <cstddef>
#include <memory>
#include <span>

#include "job/io/block_size.h"
#include "job/io/platform.h"

// A temporary file that holds a stream's bytes for a second reading: made
// so that no name reaches it (open_spool_file) and nothing is left
// behind whatever ends the run; memory stays one block however much it
// holds. Written first, then read from its start.
class SpoolFile {
   public:
    SpoolFile() = default;
    ~SpoolFile();
    SpoolFile(const SpoolFile&) = delete;
    SpoolFile& operator=(const SpoolFile&) = delete;

    bool create();
    void write(std::span<const unsigned char> bytes);
    // Sends what is buffered and goes back to the start for reading.
    bool rewind();
    // The next bytes, empty at the end or after a failure.
    std::span<const unsigned char> read_span();
    bool failed() const { return failed_; }

   private:
    void send();

    NativeFile file_ = kNoFile;
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t len_ = 0;
    bool failed_ = false;
};
