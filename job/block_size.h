#pragma once

#include <cstddef>

// Each stream owns a buffer of this many bytes and moves whole blocks
// between it and the file or device.
constexpr std::size_t kBlockSize = 512;
