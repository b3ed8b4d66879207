#include "job/structured_passes.h"

#include <cstddef>
#include <span>

namespace {

// One pass of the layout over a text, from `next_span` until it gives
// nothing; `keep` sees every span as it passes.
template <class Sink, class NextSpan, class Keep>
void lay_out(const TextLayout& layout, Sink& sink, NextSpan next_span, Keep keep) {
    Rows<Sink> rows(layout.geometry, layout.glyphs, sink);
    TextState state;
    for (auto text = next_span(); !text.empty(); text = next_span()) {
        keep(text);
        convert_text(layout.rules, state, rows, text, layout.special_bits);
    }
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
    lay_out(
        layout, counter, [&input] { return input.read_span(); },
        [spool, &count](std::span<const unsigned char> text) {
            count.text_bytes += text.size();
            if (spool != nullptr) spool->write(text);
        });
    count.sheets = counter.sheets;
    if (spool != nullptr && !spool->rewind()) count.status = JobStatus::spool_failed;
    if (input.failed()) count.status = JobStatus::input_read_failed;
    if (spool == nullptr && !input.rewind()) count.status = JobStatus::input_read_failed;
    return count;
}

JobStatus write_pages(TextModeReader& input, const TextLayout& layout, TextModeWriter& output,
                      PageWriter& pages, const SheetCount* counted) {
    std::uint64_t left = counted != nullptr ? counted->text_bytes : 0;
    const auto none = [](std::span<const unsigned char>) {};
    if (counted == nullptr) {
        // A full disk ends the reading: the rest would pass in vain.
        lay_out(
            layout, pages,
            [&input, &output] {
                return output.failed() ? std::span<const unsigned char>{} : input.read_span();
            },
            none);
    } else {
        lay_out(
            layout, pages,
            [&input, &output, &left] {
                if (output.failed() || left == 0) return std::span<const unsigned char>{};
                std::span<const unsigned char> text = input.read_span();
                if (text.size() > left) text = text.first(static_cast<std::size_t>(left));
                left -= text.size();
                return text;
            },
            none);
    }
    if (input.failed()) return JobStatus::input_read_failed;
    if (output.failed()) return JobStatus::output_write_failed;
    if (left != 0) return JobStatus::input_read_failed;  // the file lost bytes since the count
    return JobStatus::written;
}

JobStatus write_spooled_pages(SpoolFile& spool, const TextLayout& layout, TextModeWriter& output,
                              PageWriter& pages) {
    lay_out(
        layout, pages,
        [&spool, &output] {
            return output.failed() ? std::span<const unsigned char>{} : spool.read_span();
        },
        [](std::span<const unsigned char>) {});
    if (spool.failed()) return JobStatus::spool_failed;
    return output.failed() ? JobStatus::output_write_failed : JobStatus::written;
}
