/*
 * Lists the kernels built for this platform and picks one at run time, by each entry's own test of
 * the processor.
 */
#include "job/body/kernels.h"

#include <cstdlib>
#include <cstring>

#include "job/body/body_loop.h"

namespace {

bool always() {
    return true;
}

#if VANTREL_X86
bool has_avx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}
#endif

// Order matters: the choice falls on the last supported entry, so a preferred kernel goes after
// the others.
constexpr BodyKernel kKernels[] = {
    {"portable", always, portable_kernel::convert, portable_kernel::finish,
     portable_kernel::special_bits},
#if VANTREL_X86
    {"sse2", always, sse2_kernel::convert, sse2_kernel::finish,
     sse2_kernel::special_bits},  // every x86-64 has SSE2
    {"avx2", has_avx2, avx2_kernel::convert, avx2_kernel::finish, avx2_kernel::special_bits},
#endif
};

}  // namespace

std::span<const BodyKernel> body_kernels() {
    return kKernels;
}

const BodyKernel& chosen_body_kernel() {
    const char* const forced = std::getenv("VANTREL_FORCE_KERNEL");
    const BodyKernel* best = &kKernels[0];
    for (const BodyKernel& kernel : kKernels) {
        // Tested before the name: forcing "avx2" on a processor without it, like an unknown name,
        // ends in the last supported kernel.
        if (!kernel.supported()) continue;
        if (forced != nullptr && std::strcmp(forced, kernel.name) == 0) return kernel;
        best = &kernel;
    }
    return *best;
}
