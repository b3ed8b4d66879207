#include "job/structured_job.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "job/body/line_ends.h"
#include "job/io/spool_file.h"
#include "job/layout/fixed_pitch_rows.h"
#include "job/layout/font_widths.h"
#include "job/layout/plain_rows.h"
#include "job/layout/row_layout.h"
#include "job/layout/sheet_geometry.h"
#include "job/layout/text_characters.h"
#include "job/structured_setup.h"
#include "job/text/glyph_sets.h"

namespace {

// How a code goes into a string: printable ASCII as itself, a backslash
// or parenthesis after a backslash, from 0x80 as an octal escape so that
// the job stays 7-bit. No code below 0x20 reaches a string.
struct CodeText {
    unsigned char bytes[4];
    unsigned char size;
};

constexpr std::array<CodeText, 256> make_code_texts() {
    std::array<CodeText, 256> texts{};
    for (unsigned code = 0; code < 256; ++code) {
        const auto byte = static_cast<unsigned char>(code);
        if (code < 0x20) {
            texts[code] = {{'*'}, 1};
        } else if (byte == '\\' || byte == '(' || byte == ')') {
            texts[code] = {{'\\', byte}, 2};
        } else if (code < 0x80) {
            texts[code] = {{byte}, 1};
        } else {
            texts[code] = {{'\\', static_cast<unsigned char>('0' + (code >> 6)),
                            static_cast<unsigned char>('0' + (code >> 3 & 7)),
                            static_cast<unsigned char>('0' + (code & 7))},
                           4};
        }
    }
    return texts;
}
constexpr std::array<CodeText, 256> kCodeTexts = make_code_texts();

// The codes of a text outside the body (the header's title), by the body's
// rules for UTF-8 text; a line end in it is one more "*".
struct CodeCollector {
    std::vector<unsigned char> codes;
    void add(unsigned char code) { codes.push_back(code); }
    void end_line() { codes.push_back('*'); }
    void form_feed() { codes.push_back('*'); }
};

// A PostScript string's text for `codes`, parentheses included.
std::string string_of(std::span<const unsigned char> codes) {
    std::string text = "(";
    for (const unsigned char code : codes) {
        const CodeText& t = kCodeTexts[code];
        text.append(reinterpret_cast<const char*>(t.bytes), t.size);
    }
    return text + ")";
}

// A header's text is cut to what a line could show.
constexpr std::size_t kHeaderChars = 200;

std::string string_of_text(std::string_view text) {
    const TextRules rules{" ", 0, true};
    TextState state;
    CodeCollector collector;
    convert_text(rules, state, collector,
                 {reinterpret_cast<const unsigned char*>(text.data()), text.size()});
    finish_text(rules, state, collector);
    if (collector.codes.size() > kHeaderChars) collector.codes.resize(kHeaderChars);
    return string_of(collector.codes);
}

// The sheets of the first pass over a text with a header: only counted.
struct SheetCounter {
    static constexpr bool kWrites = false;
    std::uint64_t sheets = 0;
    void begin_sheet() { ++sheets; }
    void row(std::span<const unsigned char>, bool) {}
    void row(std::span<const Glyph>, bool) {}
    void write_row(const unsigned char*, std::size_t) {}
    void end_sheet() {}
};

// The sheets as the job's pages: each between its %%Page comment and EP,
// opened by BP, or by HP with the header's strings.
class PageWriter {
   public:
    static constexpr bool kWrites = true;

    PageWriter(TextModeWriter& output, const JobSettings& settings, const JobTitle& title,
               std::uint64_t sheets)
        : output_(output), header_(settings.header), sheets_(sheets) {
        if (header_) header_start_ = string_of_text(title.title) + string_of_text(title.date);
    }

    // A page starts in the family's own font.
    void begin_sheet() {
        set_ = 0;
        ++pages_;
        const std::string number = std::to_string(pages_);
        output_.write_text("%%Page: " + number + " " + number + "\n");
        if (!header_) {
            output_.write_text("BP\n");
            return;
        }
        output_.write_text(header_start_);
        output_.write_text("(Page " + number + " of " + std::to_string(sheets_) + ")HP\n");
    }

    void row(std::span<const unsigned char> codes, bool wrapped) {
        // Room for every code as an escape, the parentheses and the command.
        row_.resize(codes.size() * 4 + 8);
        unsigned char* out = row_.data();
        *out++ = '(';
        for (const unsigned char code : codes) {
            const CodeText& t = kCodeTexts[code];
            for (unsigned char i = 0; i < t.size; ++i) *out++ = t.bytes[i];
        }
        *out++ = ')';
        *out++ = wrapped ? 'W' : 'R';
        output_.write_plain(row_.data(), static_cast<std::size_t>(out - row_.data()));
        output_.write_byte('\n');
    }

    // A row of glyphs of the font sets: where the set changes, the string
    // ends and the next goes on in the set's font, in the same row. ASCII
    // prints alike in every set, and the set carries over to the next row.
    void row(std::span<const Glyph> glyphs, bool wrapped) {
        // Room for every glyph as an escape after a change of set.
        row_.resize(glyphs.size() * (4 + kSetChange.size() + 1) + 8);
        unsigned char* out = row_.data();
        *out++ = '(';
        for (const Glyph glyph : glyphs) {
            const unsigned set = set_of(glyph);
            const auto code = static_cast<unsigned char>(glyph & 0xFF);
            if (set == 0 && code >= 0x20 && code < 0x7F) {
                out = put_text(out, kCodeTexts[code]);
                continue;
            }
            if (set != set_) {
                out = std::copy(kSetChange.begin(), kSetChange.end(), out);
                *out++ = static_cast<unsigned char>('0' + set);
                *out++ = '(';
                set_ = set;
            }
            out = set == 0 ? put_text(out, kCodeTexts[code]) : put_text(out, kGlyphTexts[glyph]);
        }
        *out++ = ')';
        *out++ = wrapped ? 'W' : 'R';
        output_.write_plain(row_.data(), static_cast<std::size_t>(out - row_.data()));
        output_.write_byte('\n');
    }

    // A row's string and command as the bulk layout makes them, CR LF
    // included.
    void write_row(const unsigned char* bytes, std::size_t size) {
        output_.write_plain(bytes, size);
    }
    unsigned char* reserve(std::size_t size) { return output_.reserve(size); }
    void commit(const unsigned char* end) { output_.commit(end); }

    void end_sheet() { output_.write_text("EP\n"); }

    std::uint64_t pages() const { return pages_; }

   private:
    static constexpr std::string_view kSetChange = ")show\r\nU";

    template <class Text>
    static unsigned char* put_text(unsigned char* out, const Text& text) {
        return std::copy(text.bytes, text.bytes + text.size, out);
    }

    TextModeWriter& output_;
    const bool header_;
    const std::uint64_t sheets_;
    std::string header_start_;
    std::vector<unsigned char> row_;
    std::uint64_t pages_ = 0;
    unsigned set_ = 0;  // the font set of the string begun
};

// One pass of the layout over a text, from `next_span` until it gives
// nothing; `keep` sees every span as it passes.
template <class Layout, class NextSpan, class Keep>
void lay_out_in_bulk(Layout& layout, NextSpan next_span, Keep keep) {
    for (auto text = next_span(); !text.empty(); text = next_span()) {
        keep(text);
        layout.convert(text);
    }
    layout.finish();
}

// One pass over a text through the text rules, a character at a time.
template <class Layout, class NextSpan, class Keep>
void lay_out_text(const TextRules& rules, Layout& layout, NextSpan next_span, Keep keep) {
    TextState state;
    for (auto text = next_span(); !text.empty(); text = next_span()) {
        keep(text);
        convert_text(rules, state, layout, text);
    }
    finish_text(rules, state, layout);
    layout.finish();
}

template <class Sink, class NextSpan, class Keep>
void lay_out(const JobSettings& settings, const SheetGeometry& geometry, LayoutPath path,
             Sink& sink, NextSpan next_span, Keep keep) {
    const auto font = static_cast<std::size_t>(settings.font_number - 1);
    const FontWidths& widths = kFontWidths[font];
    if (settings.utf8) {
        // UTF-8 text in the font sets: one layout, character by character.
        const GlyphWidths glyph_widths{widths, kSetWidths[font]};
        RowLayout<Sink, Glyph, GlyphWidths> layout(geometry, glyph_widths, sink);
        lay_out_text(text_rules(settings), layout, next_span, keep);
        return;
    }
    if (path == LayoutPath::bulk) {
        const PlainRules plain{settings.tab_fill.size(),
                               static_cast<std::uint32_t>(settings.tab_stop_width), settings.utf8};
        if (settings.font_number == 1) {
            FixedPitchRows<Sink> layout(geometry, widths[' '], plain, sink);
            lay_out_in_bulk(layout, next_span, keep);
        } else {
            MeasuredRows<Sink> layout(geometry, widths, plain, sink);
            lay_out_in_bulk(layout, next_span, keep);
        }
        return;
    }
    RowLayout<Sink> layout(geometry, widths, sink);
    lay_out_text(text_rules(settings), layout, next_span, keep);
}

std::span<const unsigned char> next_of(TextModeReader& input) {
    return input.read_span();
}

// The first pass of a text with a header: the sheets counted, and a
// stream kept in `spool` for the second.
JobStatus count_sheets(TextModeReader& input, const JobSettings& settings,
                       const SheetGeometry& geometry, LayoutPath path, SpoolFile* spool,
                       std::uint64_t& sheets) {
    SheetCounter counter;
    const auto next = [&input] { return next_of(input); };
    if (spool != nullptr) {
        lay_out(settings, geometry, path, counter, next,
                [spool](std::span<const unsigned char> text) { spool->write(text); });
        if (!spool->rewind()) return JobStatus::spool_failed;
    } else {
        lay_out(settings, geometry, path, counter, next, [](std::span<const unsigned char>) {});
    }
    if (input.failed()) return JobStatus::input_read_failed;
    if (spool == nullptr && !input.rewind()) return JobStatus::input_read_failed;
    sheets = counter.sheets;
    return JobStatus::written;
}

}  // namespace

JobStatus write_structured_job(TextModeReader& prolog, TextModeReader& input,
                               TextModeWriter& output, const JobSettings& settings,
                               const JobTitle& title, LayoutPath path) {
    const SheetGeometry geometry = sheet_geometry(settings);
    std::uint64_t sheets = 0;
    SpoolFile spool;
    const bool spooled = settings.header && !input.identity().regular;
    if (spooled && !spool.create()) return JobStatus::spool_failed;
    if (settings.header) {
        const JobStatus counted =
            count_sheets(input, settings, geometry, path, spooled ? &spool : nullptr, sheets);
        if (counted != JobStatus::written) return counted;
    }

    write_comments(output, settings, title, geometry, sheets);
    output.write_text("%%BeginProlog\n");
    copy_prolog(prolog, output);
    if (prolog.failed()) return JobStatus::prolog_read_failed;
    output.write_text("%%EndProlog\n");
    write_setup(output, settings, geometry);
    if (output.failed()) return JobStatus::output_write_failed;

    PageWriter pages(output, settings, title, sheets);
    const auto none = [](std::span<const unsigned char>) {};
    if (spooled) {
        // A full disk ends the reading: the rest would pass in vain.
        const auto next = [&spool, &output] {
            return output.failed() ? std::span<const unsigned char>{} : spool.read_span();
        };
        lay_out(settings, geometry, path, pages, next, none);
        if (spool.failed()) return JobStatus::spool_failed;
    } else {
        const auto next = [&input, &output] {
            return output.failed() ? std::span<const unsigned char>{} : next_of(input);
        };
        lay_out(settings, geometry, path, pages, next, none);
        if (input.failed()) return JobStatus::input_read_failed;
    }
    if (output.failed()) return JobStatus::output_write_failed;
    write_trailer(output, settings, pages.pages());
    return output.failed() ? JobStatus::output_write_failed : JobStatus::written;
}
