#pragma once

#include <cstdint>
#include <span>

#include "job/body/body_loop.h"

// The entries of each kernel, each built in its own folder, for the table
// in kernels.cpp.
#if defined(__x86_64__)
#define VANTREL_X86 1
#else
#define VANTREL_X86 0
#endif

using ConvertEntry = void(const BodyTables& tables, BodyState& state, TextModeWriter& output,
                          std::span<const unsigned char> bytes);
using FinishEntry = void(const BodyTables& tables, BodyState& state, TextModeWriter& output);
using SpecialBitsEntry = SpecialBytes(const unsigned char* chunk);

namespace portable_kernel {
ConvertEntry convert;
FinishEntry finish;
SpecialBitsEntry special_bits;
}  // namespace portable_kernel

#if VANTREL_X86
namespace sse2_kernel {
ConvertEntry convert;
FinishEntry finish;
SpecialBitsEntry special_bits;
}  // namespace sse2_kernel

namespace avx2_kernel {
ConvertEntry convert;
FinishEntry finish;
SpecialBitsEntry special_bits;
}  // namespace avx2_kernel
#endif
