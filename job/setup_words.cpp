/*
 * Picks fixed prolog lines by the job's settings and sends them straight to the writer, whose own
 * state must tell of a failed write.
 */
#include "job/setup_words.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "job/fixed_format.h"

namespace {

constexpr std::string_view kCompressed = "Cmp+\n";
constexpr std::string_view kNormal = "Norm\n";
constexpr std::array<std::string_view, 3> kFontLines = {"1FONT\n", "2FONT\n", "3FONT\n"};
constexpr std::string_view kPointSizeStart = "/CurPoint ";
constexpr std::string_view kPointSizeEnd = " def\nNewFont\n";
constexpr int kPointSizeWidth = 5;  // "%5.2f"

}  // namespace

void write_font_setup(TextModeWriter& output, const JobSettings& settings) {
    output.write_text(settings.compressed ? kCompressed : kNormal);
    // The number must be 1 to 3: font 1 takes entry 0.
    output.write_text(kFontLines[static_cast<std::size_t>(settings.font_number - 1)]);
    if (settings.point_size == 0.0f) return;
    output.write_text(kPointSizeStart);
    // Padded to five characters: 9.5 is written as " 9.50", 12 as "12.00".
    output.write_text(format_hundredths(hundredths(settings.point_size), kPointSizeWidth));
    output.write_text(kPointSizeEnd);
}
