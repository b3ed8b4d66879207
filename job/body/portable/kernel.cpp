// The portable kernel: the body loop on a chunk compared one byte at a time.
#include <cstdint>
#include <cstring>

#include "job/body/kernels.h"
#include "job/text/code_page_1252.h"
#include "job/text/glyph_sets.h"
#include "job/text/tab_stops.h"

namespace portable_kernel {

// The chunk of this instruction set, then the one algorithm on top of it,
// in this order (clang-format keeps it):
// clang-format off
#include "job/body/portable/chunk.h"
#include "job/body/generic/masks.h"    // NOLINT(readability-duplicate-include)
#include "job/body/generic/exact.h"    // NOLINT(readability-duplicate-include)
#include "job/body/generic/convert.h"  // NOLINT(readability-duplicate-include)
// clang-format on

}  // namespace portable_kernel
