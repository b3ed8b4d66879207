#pragma once

#include <cstddef>
#include <limits>

// Each stream owns a buffer and moves whole blocks between it and the file
// or device. 64 KiB keeps the system calls to a few per megabyte for
// devices, pipes and terminals, which hand over what they have anyway.
constexpr std::size_t kBlockSize = std::size_t{64} * 1024;
// A regular file takes bigger steps: a quarter of the system calls, and
// the buffers of a run still fit in the cache.
constexpr std::size_t kFileBlockSize = std::size_t{256} * 1024;
// Asks a stream for the block of what it opened: kFileBlockSize for a
// regular file, kBlockSize for anything else.
constexpr std::size_t kBlockSizeByKind = std::numeric_limits<std::size_t>::max();

// The block of a stream that was asked for `asked`: kBlockSizeByKind
// resolves by what was opened, and 0 counts as 1.
constexpr std::size_t block_size_for(std::size_t asked, bool regular_file) {
    if (asked == kBlockSizeByKind) return regular_file ? kFileBlockSize : kBlockSize;
    return asked == 0 ? 1 : asked;
}
