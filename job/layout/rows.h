#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "job/io/text_mode_writer.h"
#include "job/layout/font_widths.h"
#include "job/layout/sheet_geometry.h"
#include "job/text/character_text.h"
#include "job/text/glyph_sets.h"

// Lays the characters of the text (job/text/character_rule.h) out in rows
// and the rows on sheets. A row takes characters while their widths sum to
// at most the row's width. A line that goes on past that is cut where its
// characters still leave room for the wrap mark (at least one character a
// row, and never between the halves of a wide box) and goes on in the next
// row; the cut row is a wrapped one. A sheet holds its columns side by
// side, filled left to right, each of the same number of rows. A column
// ends when its rows are full or at a form feed, and the sheet with its
// last column; the next opens with the next row, so that no column or
// sheet is ever empty. A text with no row at all still makes one blank
// sheet: a job without a page is one that a spooler refuses.
//
// The lines of the text are counted by their line ends, as an editor or a
// compiler counts them; a form feed is no line end, and the rows after it
// go on with its line. With line numbers, the first row of a line whose
// number is a multiple of the step carries it; wrapped rows and the rows
// after a form feed in the line's middle carry none.
//
// Each row is made as it fills, as the string that the job shows: "(",
// the characters' texts, and ")R" or, wrapped, ")W", then CR LF. Where the
// font set changes within it, the string ends and the next goes on in the
// set's font (set_change_text); the set carries over to the next row, and
// each sheet begins in set 0. Before the string, on its line, "n N" gives
// the row its line number n; the first row of a column after the first
// comes after a line "NC". The sink gets:
//   begin_sheet()                          before the first row of a sheet
//   row(std::span<const unsigned char>)    the row's marks, string and command,
//                                          readable 64 bytes on from its start
//                                          and 16 past its end
//   end_sheet()                            after its last row
// A sink that counts the sheets alone says so with `kSheetsOnly`: in a
// font whose glyphs are all as wide, the rows are then counted by their
// characters, and no string is made. The first pass of a job with a header
// costs that much less than the one that writes.

template <class Sink>
constexpr bool kSheetsOnly = requires {
    requires Sink::kSheetsOnly;
};

// What a glyph of the font sets is to a row: its text and width, and the
// set its string must be in (kAnySet for printable ASCII, alike in all).
struct RowGlyph {
    static constexpr unsigned char kAnySet = 0xFF;
    unsigned char bytes[4];
    unsigned char size;
    unsigned char set;
    std::uint16_t width;  // 1/1000 em
};

using RowGlyphs = std::array<RowGlyph, kGlyphSetCodes>;

// The glyphs of font `font` (1 to 3): set 0 and the letters of sets 1 to
// 3 by the font's metrics, the cells of box drawing and of the signs a
// Courier column, as the prolog draws them.
inline RowGlyphs row_glyphs(int font) {
    constexpr std::uint16_t kCell = 600;
    const auto index = static_cast<std::size_t>(font - 1);
    const FontWidths& own = kFontWidths[index];
    RowGlyphs glyphs{};
    for (std::size_t glyph = 0; glyph < kGlyphSetCodes; ++glyph) {
        const unsigned set = set_of(static_cast<Glyph>(glyph));
        const std::size_t code = glyph & 0xFF;
        const CharacterText& text = kGlyphTexts[glyph];
        RowGlyph& row = glyphs[glyph];
        std::memcpy(row.bytes, text.bytes, sizeof row.bytes);
        row.size = text.size;
        const bool ascii = code >= 0x20 && code < 0x7F;
        row.set = ascii ? RowGlyph::kAnySet : static_cast<unsigned char>(set);
        row.width = set == 0 || ascii ? own[code]
                    : set <= 3        ? kSetWidths[index][set - 1][code]
                                      : kCell;
    }
    return glyphs;
}

template <class Sink>
class Rows {
   public:
    Rows(const SheetGeometry& geometry, const RowGlyphs& glyphs, Sink& sink)
        : glyphs_(glyphs),
          row_units_(geometry.row_units),
          wrapped_units_(geometry.wrapped_units),
          text_rows_(geometry.text_rows),
          columns_(std::max<std::uint32_t>(geometry.columns, 1)),
          number_every_(geometry.number_every),
          sink_(sink) {
        std::uint16_t narrowest = 0xFFFF;
        for (const RowGlyph& glyph : glyphs) narrowest = std::min(narrowest, glyph.width);
        // Every glyph as wide (Courier): a row is a count of characters.
        pitch_ = glyphs[' '].width;
        for (const RowGlyph& glyph : glyphs)
            if (glyph.width != pitch_) pitch_ = 0;
        if (pitch_ != 0) {
            cut_chars_ = wrapped_units_ / pitch_;
            full_chars_ = row_units_ / pitch_;
        }
        for (unsigned set = 0; set < kGlyphSets; ++set)
            store_dos_text(set_changes_[set].data(), set_change_text(set));
        // Characters are added while the row's width allows, and one more,
        // however wide, on an empty row; each may need a change of set.
        const std::size_t chars = row_units_ / std::max<std::uint16_t>(narrowest, 1) + 2;
        capacity_ = chars * (sizeof(RowGlyph::bytes) + kSetChangeSize) + kFrame;
        storage_ = std::make_unique_for_overwrite<unsigned char[]>(kMarksRoom + capacity_);
        row_ = storage_.get() + kMarksRoom;
        rest_ = std::make_unique_for_overwrite<unsigned char[]>(capacity_);
        clear_row();
    }

    // Printable ASCII, each byte its own text: taken in two runs, up to the
    // cut and up to the row's end, before the row is cut.
    void add_plain(const unsigned char* bytes, std::size_t count) {
        // Most runs end before the cut.
        if (pitch_ != 0 && count_ + count <= cut_chars_) [[likely]] {
            if (!counting()) {
                copy_plain(row_ + size_, bytes, count);
                size_ += count;
            }
            count_ += static_cast<std::uint32_t>(count);
            units_ += static_cast<std::uint32_t>(count) * pitch_;
            mark_cut();
            return;
        }
        add_plain_past_cut(bytes, count);
    }

    // Printable ASCII with the backslashes and parentheses that the bits of
    // `escapes` mark (bit i for byte i), each one character of two bytes'
    // text.
    void add_escaped(const unsigned char* bytes, std::size_t count, std::uint64_t escapes) {
        if (pitch_ == 0 || count_ + count > cut_chars_) [[unlikely]] {
            add_escaped_past_cut(bytes, count, escapes);
            return;
        }
        if (counting()) {
            count_ += static_cast<std::uint32_t>(count);
            units_ += static_cast<std::uint32_t>(count) * pitch_;
            mark_cut();
            return;
        }
        unsigned char* out = row_ + size_;
        std::size_t from = 0;
        for (; escapes != 0; escapes &= escapes - 1) {
            const auto at = static_cast<std::size_t>(__builtin_ctzll(escapes));
            copy_plain(out, bytes + from, at - from);
            out += at - from;
            out[0] = '\\';
            out[1] = bytes[at];
            out += 2;
            from = at + 1;
        }
        copy_plain(out, bytes + from, count - from);
        size_ = static_cast<std::size_t>(out - row_) + (count - from);
        count_ += static_cast<std::uint32_t>(count);
        units_ += static_cast<std::uint32_t>(count) * pitch_;
        mark_cut();
    }

    // The same piece by piece, where the glyphs' widths differ or the row
    // may be cut.
    [[gnu::noinline]] void add_escaped_past_cut(const unsigned char* bytes, std::size_t count,
                                                std::uint64_t escapes) {
        std::size_t from = 0;
        for (; escapes != 0; escapes &= escapes - 1) {
            const auto at = static_cast<std::size_t>(__builtin_ctzll(escapes));
            if (at != from) add_plain(bytes + from, at - from);
            add(bytes[at]);
            from = at + 1;
        }
        if (count != from) add_plain(bytes + from, count - from);
    }

    // A run that reaches the cut, kept out of the line so that the common
    // case above inlines.
    [[gnu::noinline]] void add_plain_past_cut(const unsigned char* bytes, std::size_t count) {
        while (count != 0) {
            if (units_ <= wrapped_units_) {
                const std::size_t taken = take_within(bytes, count, wrapped_units_, cut_chars_);
                bytes += taken;
                count -= taken;
                mark_cut();
                if (count == 0) return;
            }
            const std::size_t taken = take_within(bytes, count, row_units_, full_chars_);
            bytes += taken;
            count -= taken;
            if (count == 0) return;
            if (count_ != 0) {
                cut_row();
            } else {
                add(*bytes++);  // however wide, one goes on an empty row
                --count;
            }
        }
    }

    void add(Glyph glyph) {
        const RowGlyph g = glyphs_[glyph];
        if (units_ + g.width > row_units_ && count_ != 0) [[unlikely]]
            cut_rows_before(g.width);
        if (counting()) {
            count_glyph(glyph);
            return;
        }
        unsigned char* out = row_ + size_;
        const std::uint32_t units = units_ + g.width;
        const std::uint32_t count = count_ + 1;
        if (g.set != set_ && g.set != RowGlyph::kAnySet) {
            set_ = g.set;
            std::memcpy(out, set_changes_[g.set].data(), kSetChangeSize);
            out += kSetChangeSize;
        }
        std::memcpy(out, g.bytes, sizeof g.bytes);
        size_ = static_cast<std::size_t>(out - row_) + g.size;
        count_ = count;
        units_ = units;
        if (units <= wrapped_units_ && glyph != kWideBoxLeft) mark_cut();
    }

    // Rows are cut until a character `width` wide fits.
    [[gnu::noinline]] void cut_rows_before(std::uint32_t width) {
        while (units_ + width > row_units_ && count_ != 0) cut_row();
    }

    // The last character, an ASCII letter of one byte, goes.
    void drop_last() {
        if (counting()) {
            --count_;
            units_ -= pitch_;
        } else {
            --size_;
            --count_;
            units_ -= glyphs_[row_[size_]].width;
        }
        if (cut_count_ > count_) mark_cut();
    }

    // The text line ends: its last row goes out, however empty.
    void end_line() {
        put_row('R');
        ++line_;
        line_shown_ = false;
    }

    // The row begun ends; the column ends with it, and the sheet with its
    // last column. The text's line goes on after it: its next row is no
    // new line of the text, and carries no number.
    void form_feed() {
        if (count_ != 0) put_row('R');
        if (sheet_open_ && !column_ended_) end_column();
    }

    // The end of the text: the last line without its line end, if any.
    void finish() {
        if (count_ != 0) put_row('R');
        end_sheet();
        if (sheets_ == 0) {
            sink_.begin_sheet();
            sink_.end_sheet();
        }
    }

   private:
    // A change of set, ")show" CR LF "U<n>(".
    static constexpr std::size_t kSetChangeSize = 10;
    // ")R" or ")W", CR LF, and the room of a copy's last 32 bytes.
    static constexpr std::size_t kCopied = 32;
    static constexpr std::size_t kFrame = 8 + kCopied;
    // Before a row: "NC" CR LF, the change to the next column, and "n N",
    // the line number, up to 20 digits.
    static constexpr std::array<unsigned char, 4> kNextColumn = {'N', 'C', '\r', '\n'};
    static constexpr std::size_t kMarksRoom = 32;

    // Takes plain bytes while their widths stay within `limit`, `chars` of
    // them at the row's pitch; returns how many.
    std::size_t take_within(const unsigned char* bytes, std::size_t count, std::uint32_t limit,
                            std::uint32_t chars) {
        std::size_t taken = 0;
        if (pitch_ != 0) {
            taken = count_ >= chars ? 0 : std::min<std::size_t>(count, chars - count_);
            units_ += static_cast<std::uint32_t>(taken) * pitch_;
        } else {
            std::uint32_t units = units_;
            for (; taken < count; ++taken) {
                const std::uint32_t width = glyphs_[bytes[taken]].width;
                if (units + width > limit) break;
                units += width;
            }
            units_ = units;
        }
        if (!counting()) {
            copy_plain(row_ + size_, bytes, taken);
            size_ += taken;
        }
        count_ += static_cast<std::uint32_t>(taken);
        return taken;
    }

    // Copies `count` bytes 32 at a time, at least once: the row has room for
    // 32 more past its end, and the text stays readable as far
    // (job/text/character_rule.h). A branch on the run's size would go
    // wrong as often as the sizes change.
    static void copy_plain(unsigned char* to, const unsigned char* from, std::size_t count) {
        std::size_t i = 0;
        do {
            std::memcpy(to + i, from + i, kCopied);
            i += kCopied;
        } while (i < count);
    }

    void mark_cut() {
        cut_size_ = size_;
        cut_count_ = count_;
        cut_set_ = set_;
    }

    // The character whose text begins at `text` in a string of set `set`,
    // with a change of set before it, which changes `set`: its glyph;
    // `text` moves past it.
    Glyph glyph_at(const unsigned char*& text, unsigned char& set) const {
        if (text[0] == ')') {  // a ")" of the text is escaped: this is a change of set
            set = static_cast<unsigned char>(text[kSetChangeSize - 2] - '0');
            text += kSetChangeSize;
        }
        const unsigned char first = *text++;
        if (first != '\\') return first;
        const unsigned char second = *text++;
        if (second < '0' || second > '7') return second;
        const auto code =
            static_cast<unsigned>((second - '0') << 6 | (text[0] - '0') << 3 | (text[1] - '0'));
        text += 2;
        return static_cast<Glyph>(unsigned{set} << 8 | code);
    }

    // The row is full and the line goes on: the characters up to the cut
    // leave as a wrapped row, the rest begin the next row, which they fit.
    void cut_row() {
        if (counting()) {
            cut_counted_row();
            return;
        }
        std::size_t taken = cut_size_;
        unsigned char set = cut_set_;
        if (cut_count_ == 0) {  // at least one character
            set = start_set_;
            const unsigned char* text = row_ + 1;
            glyph_at(text, set);
            taken = static_cast<std::size_t>(text - row_);
        }
        const std::size_t rest = size_ - taken;
        std::memcpy(rest_.get(), row_ + taken, rest);
        size_ = taken;
        set_ = set;
        put_row('W');
        const unsigned char* text = rest_.get();
        const unsigned char* const end = text + rest;
        while (text != end) add(glyph_at(text, set));
    }

    // Whether the rows are counted without their strings.
    bool counting() const {
        if constexpr (kSheetsOnly<Sink>)
            return pitch_ != 0;
        else
            return false;
    }

    // A glyph of a row that is only counted. A cut never falls between the
    // halves of a wide box: where its left half stands is kept.
    void count_glyph(Glyph glyph) {
        ++count_;
        units_ += pitch_;
        if (glyph == kWideBoxLeft)
            wide_lefts_.push_back(count_ - 1);
        else if (units_ <= wrapped_units_)
            mark_cut();
    }

    // cut_row by counts: the characters past the cut, or past the first
    // one, begin the next row, and its cut is the last place within them
    // that is not after the left half of a wide box.
    void cut_counted_row() {
        const std::uint32_t taken = cut_count_ != 0 ? cut_count_ : 1;
        const std::uint32_t rest = count_ - taken;
        kept_lefts_.clear();
        for (const std::uint32_t left : wide_lefts_)
            if (left >= taken) kept_lefts_.push_back(left - taken);
        put_row('W');
        wide_lefts_.swap(kept_lefts_);
        count_ = rest;
        units_ = rest * pitch_;
        std::uint32_t cut = std::min(rest, cut_chars_);
        if (cut != 0 && std::binary_search(wide_lefts_.begin(), wide_lefts_.end(), cut - 1)) --cut;
        cut_count_ = cut;
    }

    void put_row(unsigned char command) {
        unsigned char* start = row_;
        if (!sheet_open_) {
            sink_.begin_sheet();
            sheet_open_ = true;
            rows_ = 0;
            column_ = 0;
            ++sheets_;
        }
        if (number_every_ != 0) [[unlikely]] {
            if (!line_shown_ && line_ % number_every_ == 0) start = put_number(start);
            line_shown_ = true;
        }
        if (column_ended_) [[unlikely]] {
            start -= kNextColumn.size();
            std::memcpy(start, kNextColumn.data(), kNextColumn.size());
            column_ended_ = false;
            ++column_;
            rows_ = 0;
        }
        unsigned char* const end = row_ + size_;
        end[0] = ')';
        end[1] = command;
        end[2] = '\r';
        end[3] = '\n';
        sink_.row(std::span<const unsigned char>(start, static_cast<std::size_t>(end + 4 - start)));
        if (++rows_ == text_rows_) end_column();
        clear_row();
    }

    // "n N" before the row's string: the row shows the line number n.
    unsigned char* put_number(unsigned char* at) const {
        *--at = 'N';
        *--at = ' ';
        std::uint64_t n = line_;
        do {
            *--at = static_cast<unsigned char>('0' + n % 10);
            n /= 10;
        } while (n != 0);
        return at;
    }

    // The next row goes in the next column, or on the next sheet after
    // the last column.
    void end_column() {
        if (column_ + 1 < columns_)
            column_ended_ = true;
        else
            end_sheet();
    }

    // Between rows: the next sheet begins in set 0.
    void end_sheet() {
        if (!sheet_open_) return;
        sink_.end_sheet();
        sheet_open_ = false;
        column_ended_ = false;
        set_ = 0;
        start_set_ = 0;
        cut_set_ = 0;
    }

    void clear_row() {
        row_[0] = '(';
        size_ = 1;
        count_ = 0;
        units_ = 0;
        start_set_ = set_;
        mark_cut();
        if constexpr (kSheetsOnly<Sink>) wide_lefts_.clear();
    }

    const RowGlyphs& glyphs_;
    const std::uint32_t row_units_;
    const std::uint32_t wrapped_units_;
    const std::uint32_t text_rows_;
    const std::uint32_t columns_;
    const std::uint32_t number_every_;
    Sink& sink_;
    std::uint16_t pitch_ = 0;       // the width of every glyph, 0 if they differ
    std::uint32_t cut_chars_ = 0;   // with a pitch: the characters up to the cut
    std::uint32_t full_chars_ = 0;  // and of a full row
    std::array<std::array<unsigned char, 16>, kGlyphSets> set_changes_{};
    std::size_t capacity_ = 0;
    std::unique_ptr<unsigned char[]> storage_;  // room for the marks, then the row
    unsigned char* row_ = nullptr;              // the row's string so far
    std::unique_ptr<unsigned char[]> rest_;     // the characters after a cut
    std::size_t size_ = 0;
    std::uint32_t count_ = 0;  // its characters
    std::uint32_t units_ = 0;  // their widths
    unsigned char set_ = 0;    // the set of the string begun
    unsigned char start_set_ = 0;
    // The cut: the row's bytes and characters, and the set there, that leave
    // room for the mark; no characters, no cut yet.
    std::size_t cut_size_ = 0;
    std::uint32_t cut_count_ = 0;
    unsigned char cut_set_ = 0;
    std::uint32_t rows_ = 0;     // rows in the open column
    std::uint32_t column_ = 0;   // the open column of the sheet, from 0
    bool column_ended_ = false;  // the open column is done: the next row opens the next
    bool sheet_open_ = false;
    std::uint64_t line_ = 1;   // the text's line that the rows are of
    bool line_shown_ = false;  // a row of it has gone out
    std::uint64_t sheets_ = 0;
    // Counted rows: the places of the left halves of wide boxes in the row,
    // and in the next after a cut.
    std::vector<std::uint32_t> wide_lefts_;
    std::vector<std::uint32_t> kept_lefts_;
};
