// The AVX2 kernel, with BMI and POPCNT for the bit loop. All of it, the
// exact routine too, is built for that target; the kernels table offers
// it only where the processor has those instructions. The headers come
// first, outside the target, so that nothing shared is built for it.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "job/body/kernels.h"
#include "job/text/code_page_1252.h"
#include "job/text/glyph_sets.h"
#include "job/text/tab_stops.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi,bmi2,popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,bmi,bmi2,popcnt")
#endif

namespace avx2_kernel {

// The chunk of this instruction set, then the one algorithm on top of it,
// in this order (clang-format keeps it):
// clang-format off
#include "job/body/avx2/chunk.h"
#include "job/body/generic/masks.h"    // NOLINT(readability-duplicate-include)
#include "job/body/generic/exact.h"    // NOLINT(readability-duplicate-include)
#include "job/body/generic/convert.h"  // NOLINT(readability-duplicate-include)
// clang-format on

}  // namespace avx2_kernel

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
