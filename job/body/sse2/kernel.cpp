// The SSE2 kernel, which every x86-64 runs.
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "job/body/kernels.h"
#include "job/text/code_page_1252.h"
#include "job/text/glyph_sets.h"
#include "job/text/tab_stops.h"

namespace sse2_kernel {

// The chunk of this instruction set, then the one algorithm on top of it,
// in this order (clang-format keeps it):
// clang-format off
#include "job/body/sse2/chunk.h"
#include "job/body/generic/masks.h"    // NOLINT(readability-duplicate-include)
#include "job/body/generic/exact.h"    // NOLINT(readability-duplicate-include)
#include "job/body/generic/convert.h"  // NOLINT(readability-duplicate-include)
// clang-format on

}  // namespace sse2_kernel
