// The body loop's counts, which the job alone does not show: the printed
// line's column goes on across a string split at the limit and starts
// again at every line or page end, in every body loop.
#include "job/body/body_loop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

struct ColumnCase {
    const char* name;
    std::string text;
    std::uint64_t column;  // line_chars + string_chars after the text
    std::uint32_t string_chars;
    std::uint32_t line_count;
};

void PrintTo(const ColumnCase& c, std::ostream* os) {
    *os << c.name;
}

class BodyColumn : public testing::TestWithParam<ColumnCase> {};

TEST_P(BodyColumn, CountsAfterTheText) {
    const ColumnCase& c = GetParam();
    const BodyTables tables = make_body_tables("   ", 63);
    for (const BodyKernel& kernel : body_kernels()) {
        if (!kernel.supported()) continue;
        TempDir dir;
        TextModeWriter output;
        ASSERT_TRUE(output.open(dir.file("out").c_str()));
        BodyState state;
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.text.data());
        kernel.convert(tables, state, output, {bytes, c.text.size()});
        kernel.finish(tables, state, output);
        EXPECT_TRUE(output.close());
        EXPECT_EQ(c.column, state.line_chars + state.string_chars) << kernel.name;
        EXPECT_EQ(c.string_chars, state.string_chars) << kernel.name;
        EXPECT_EQ(c.line_count, state.line_count) << kernel.name;
    }
}

const std::string kLong(150000, 'x');
const std::string kLongDense(150000, '(');

INSTANTIATE_TEST_SUITE_P(
    Body, BodyColumn,
    testing::Values(ColumnCase{"ShortLine", "ab\tc", 6, 6, 0},
                    ColumnCase{"CrLfEndsTheLine", "ab\r\nc\r", 2, 2, 1},
                    ColumnCase{"LongLineGoesOnAcrossSplits", kLong, 150000, 150000 - 2 * 65535, 0},
                    ColumnCase{"LineEndAfterALongLine", kLong + "\nab", 2, 2, 1},
                    ColumnCase{"FormFeedAfterALongLine", kLong + "\fab", 2, 2, 0},
                    ColumnCase{"DenseLongLine", kLongDense, 150000, 150000 - 2 * 65535, 0},
                    ColumnCase{"LineEndAfterADenseLongLine", kLongDense + "\r\n((", 2, 2, 1}),
    [](const testing::TestParamInfo<ColumnCase>& case_info) { return case_info.param.name; });

// VANTREL_FORCE_KERNEL picks a kernel that the processor runs; a name
// that is none, or a kernel it cannot run, leaves the fastest it runs.
TEST(BodyKernels, EnvironmentPicksTheKernel) {
    const char* const before = std::getenv("VANTREL_FORCE_KERNEL");
    const std::string saved = before != nullptr ? before : "";
    ASSERT_EQ(0, unsetenv("VANTREL_FORCE_KERNEL"));
    const BodyKernel* fastest = nullptr;
    for (const BodyKernel& kernel : body_kernels())
        if (kernel.supported()) fastest = &kernel;
    ASSERT_NE(nullptr, fastest);
    EXPECT_EQ(fastest, &chosen_body_kernel());
    for (const BodyKernel& kernel : body_kernels()) {
        ASSERT_EQ(0, setenv("VANTREL_FORCE_KERNEL", kernel.name, 1));
        EXPECT_EQ(kernel.supported() ? &kernel : fastest, &chosen_body_kernel()) << kernel.name;
    }
    ASSERT_EQ(0, setenv("VANTREL_FORCE_KERNEL", "no-such-kernel", 1));
    EXPECT_EQ(fastest, &chosen_body_kernel());
    EXPECT_STREQ("portable", body_kernels().front().name);
    if (before != nullptr) {
        setenv("VANTREL_FORCE_KERNEL", saved.c_str(), 1);
    } else {
        unsetenv("VANTREL_FORCE_KERNEL");
    }
}

}  // namespace
