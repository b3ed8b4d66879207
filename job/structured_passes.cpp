#include "job/structured_passes.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

namespace {

// One pass of the layout over a text, from `next_span` until it gives
// nothing.
template <class Sink, class NextSpan>
void lay_out(const TextLayout& layout, Sink& sink, NextSpan next_span) {
    Rows<Sink> rows(layout.geometry, layout.glyphs, sink);
    TextState state;
    for (auto text = next_span(); !text.empty(); text = next_span())
        convert_text(layout.rules, state, rows, text, layout.special_bits);
    finish_text(layout.rules, state, rows, layout.special_bits);
    rows.finish();
}

}  // namespace

TextLayout text_layout(const JobSettings& settings, const BodyKernel& kernel) {
    // A structured job reads its text as a terminal shows it.
    return {sheet_geometry(settings), styled_row_glyphs(settings.font_number),
            TextRules{static_cast<std::uint32_t>(settings.tab_fill.size()),
                      static_cast<std::uint32_t>(settings.tab_stop_width), settings.utf8, true},
            kernel.special_bits};
}

SheetCount count_sheets(TextModeReader& input, const TextLayout& layout, SpoolFile* spool) {
    SheetCounter counter;
    SheetCount count;
    lay_out(layout, counter, [&input, spool, &count] {
        const std::span<const unsigned char> text = input.read_span();
        count.text_bytes += text.size();
        if (spool != nullptr && !text.empty()) spool->write(text);
        return text;
    });
    count.sheets = counter.sheets;
    if (spool != nullptr && !spool->rewind()) count.status = JobStatus::spool_failed;
    if (input.failed()) count.status = JobStatus::input_read_failed;
    if (spool == nullptr && !input.rewind()) count.status = JobStatus::input_read_failed;
    return count;
}

JobStatus write_pages(TextModeReader& input, const TextLayout& layout, TextModeWriter& output,
                      PageWriter& pages, const SheetCount* counted) {
    // A second pass takes what the first one counted and no more; a full
    // disk ends the reading, since the rest would pass in vain.
    std::uint64_t left =
        counted != nullptr ? counted->text_bytes : std::numeric_limits<std::uint64_t>::max();
    lay_out(layout, pages, [&input, &output, &left] {
        if (output.failed() || left == 0) return std::span<const unsigned char>{};
        std::span<const unsigned char> text = input.read_span();
        if (text.size() > left) text = text.first(static_cast<std::size_t>(left));
        left -= text.size();
        return text;
    });
    if (input.failed()) return JobStatus::input_read_failed;
    if (output.failed()) return JobStatus::output_write_failed;
    // The file lost bytes since the count.
    if (counted != nullptr && left != 0) return JobStatus::input_read_failed;
    return JobStatus::written;
}

JobStatus write_spooled_pages(SpoolFile& spool, const TextLayout& layout, TextModeWriter& output,
                              PageWriter& pages) {
    lay_out(layout, pages, [&spool, &output] {
        return output.failed() ? std::span<const unsigned char>{} : spool.read_span();
    });
    if (spool.failed()) return JobStatus::spool_failed;
    return output.failed() ? JobStatus::output_write_failed : JobStatus::written;
}
