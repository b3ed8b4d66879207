#pragma once

#include <cstddef>

// Each stream owns a buffer of this many bytes and moves whole blocks
// between it and the file or device. 64 KiB keeps the system calls to a
// few per megabyte, while the three buffers of a run stay small.
constexpr std::size_t kBlockSize = std::size_t{64} * 1024;
