#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

#include "job/io/text_mode_writer.h"
#include "job/layout/font_widths.h"
#include "job/layout/sheet_geometry.h"
#include "job/text/character_text.h"
#include "job/text/glyph_sets.h"
#include "job/text/recent_results.h"
#include "job/text/terminal_style.h"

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
// comes after a line "NC".
//
// Terminal text gives the cells a style (job/text/terminal_style.h). Where
// it changes, the string ends and the next begins after the new style,
// "fg bg flags Y" (colours as 0xRRGGBB in decimal, -1 for no background);
// at the start of a row the style comes before the row's string. A string
// in a style with a background box or a line is shown by "x w Z" instead of
// "show" (x its start from the row's left and w its width, in 1/1000 em),
// and a row that ends in one by ")x w Z" CR LF "()R". "w M" between two
// strings moves back over the cell that the next character prints over.
// Like the set, the style carries over to the next row; each sheet begins
// in the default style, and a style asked for is only written before the
// first character that prints in it. A row without styles is as it was.
// A lone CR keeps the row's cells: the characters that follow overwrite
// them one by one, and what they leave prints after them where the row
// ends; only the row begun goes back, never one that a wrap put out.
//
// The sink gets:
//   begin_sheet()                          before the first row of a sheet
//   row(std::span<const unsigned char>)    the row's marks, string and command,
//                                          readable 64 bytes on from its start
//                                          and 16 past its end
//   end_sheet()                            after its last row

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
// The same in the four font styles: regular, bold, italic, bold italic.
using StyledRowGlyphs = std::array<RowGlyphs, 4>;

// The glyphs of font `font` (1 to 3) in style `style` (kRegular to
// kBoldItalic, as the prolog's St chooses it): set 0 and the letters of
// sets 1 to 3 by the styled font's metrics, the cells of box drawing and
// of the signs a Courier column, as the prolog draws them.
inline RowGlyphs row_glyphs(int font, std::size_t style = kRegular) {
    constexpr std::uint16_t kCell = 600;
    const auto index = static_cast<std::size_t>(font - 1);
    const FontWidths& own = kStyledFontWidths[index][style];
    RowGlyphs glyphs{};
    for (std::size_t glyph = 0; glyph < kGlyphSetCodes; ++glyph) {
        const unsigned set = set_of(static_cast<Glyph>(glyph));
        const std::size_t code = glyph & 0xFF;
        const CharacterText& text = kGlyphTexts[glyph];
        RowGlyph& row = glyphs[glyph];
        std::memcpy(row.bytes, text.bytes, sizeof row.bytes);
        row.size = text.size;
        const bool ascii = in_any_set(static_cast<Glyph>(glyph));
        row.set = ascii ? RowGlyph::kAnySet : static_cast<unsigned char>(set);
        row.width = set == 0 || ascii ? own[code]
                    : set <= 3        ? kStyledSetWidths[index][style][set - 1][code]
                                      : kCell;
    }
    return glyphs;
}

inline StyledRowGlyphs styled_row_glyphs(int font) {
    return {row_glyphs(font, kRegular), row_glyphs(font, kBold), row_glyphs(font, kItalic),
            row_glyphs(font, kBoldItalic)};
}

template <class Sink>
class Rows {
   public:
    Rows(const SheetGeometry& geometry, const RowGlyphs& glyphs, Sink& sink)
        : Rows(geometry, {&glyphs, &glyphs, &glyphs, &glyphs}, sink) {}

    Rows(const SheetGeometry& geometry, const StyledRowGlyphs& glyphs, Sink& sink)
        : Rows(geometry, {&glyphs[0], &glyphs[1], &glyphs[2], &glyphs[3]}, sink) {}

    Rows(const SheetGeometry& geometry, std::array<const RowGlyphs*, 4> tables, Sink& sink)
        : tables_(tables),
          glyphs_(tables[0]),
          row_units_(geometry.row_units),
          wrapped_units_(geometry.wrapped_units),
          text_rows_(geometry.text_rows),
          columns_(std::max<std::uint32_t>(geometry.columns, 1)),
          number_every_(geometry.number_every),
          sink_(sink) {
        std::uint16_t narrowest = 0xFFFF;
        // Every glyph as wide (Courier): a row is a count of characters.
        pitch_ = (*tables[0])[' '].width;
        for (const RowGlyphs* table : tables)
            for (const RowGlyph& glyph : *table) {
                narrowest = std::min(narrowest, glyph.width);
                if (glyph.width != pitch_) pitch_ = 0;
            }
        if (pitch_ != 0) {
            cut_chars_ = wrapped_units_ / pitch_;
            full_chars_ = row_units_ / pitch_;
        }
        // Characters are added while the row's width allows, and one more,
        // however wide, on an empty row. A character may need a change of
        // set and style, or a move back.
        const std::size_t chars = row_units_ / std::max<std::uint16_t>(narrowest, 1) + 2;
        const std::size_t capacity = chars * (sizeof(RowGlyph::bytes) + kChangeRoom) + kFrame;
        storage_ = std::make_unique_for_overwrite<unsigned char[]>(kMarksRoom + capacity);
        row_ = storage_.get() + kMarksRoom;
        rest_ = std::make_unique_for_overwrite<unsigned char[]>(capacity);
        // An overwritten row's cells: one for each character, two where one
        // prints over another.
        under_ = std::make_unique_for_overwrite<Cell[]>(2 * chars);
        clear_row();
    }

    // The style of the characters that follow.
    void set_style(const PrintStyle& style) {
        style_ = style;
        glyphs_ = tables_[style.font_style()];
        dirty_ = !(style_ == shown_);
        slow_ = dirty_ || under_count_ != 0;
    }

    // The next character prints over the last one, `glyph`, in one cell.
    // A cell holds two glyphs at most: one struck over an overlay replaces
    // the glyph on top, so that the row's string stays within its room.
    // After a lone CR the next character takes the cell again, not the
    // next one.
    void overlay_last(Glyph glyph) {
        if (count_ == 0) return;  // the row was cut after it: the next goes on
        if (overlay_at_ != count_ && under_pos_ != 0) --under_pos_;
        overlay(glyph);
    }

   private:
    void overlay(Glyph glyph) {
        if (overlay_at_ == count_) {
            drop_last(glyph);
            return;
        }
        overlay_at_ = count_;
        unsigned char* out = close_string(row_ + size_);
        out = put_integer(out, -static_cast<long>(last_width_));
        out = put_bytes(out, " M(");
        size_ = static_cast<std::size_t>(out - row_);
        units_ -= last_width_;
        --count_;
        open_at(size_);
        if (cut_count_ > count_) mark_cut();
    }

   public:
    // A lone CR: the row's cells stay, for the characters that follow to
    // overwrite.
    void carriage_return() {
        settle();
        if (count_ == 0) return;
        std::uint32_t cells = 0;
        const unsigned char* text = row_ + 1;  // past the string's "("
        const unsigned char* const end = row_ + size_;
        unsigned char set = start_set_;
        PrintStyle style = first_style();
        Glyph glyph = 0;
        bool over = false;
        while (read_cell(text, end, set, style, glyph, over)) {
            if (over && cells != 0) {
                under_[cells - 1].over = glyph;
                under_[cells - 1].over_style = style;
            } else {
                under_[cells++] = {glyph, style, kNoGlyph, {}};
            }
        }
        set_ = start_set_;
        shown_ = start_shown_;
        restart_row_string();
        under_count_ = cells;
        under_pos_ = 0;
        set_style(style_);
    }

    // ESC [ K: the cells after the cursor go.
    void erase_row() { under_count_ = under_pos_; }

    // Printable ASCII, each byte its own text: taken in two runs, up to the
    // cut and up to the row's end, before the row is cut.
    void add_plain(const unsigned char* bytes, std::size_t count) {
        if (slow_) [[unlikely]] {
            if (under_count_ != 0)
                under_pos_ = static_cast<std::uint32_t>(
                    std::min<std::size_t>(under_count_, under_pos_ + count));
            if (dirty_) {
                // Leading blanks go on in the style shown where they may;
                // at the row's start the style costs no string of its own.
                std::size_t blanks = 0;
                if (blanks_alike() && !bare())
                    while (blanks < count && bytes[blanks] == ' ') ++blanks;
                if (blanks != 0) {
                    add_plain_cut(bytes, blanks);
                    last_width_ = (*glyphs_)[' '].width;
                    bytes += blanks;
                    count -= blanks;
                    if (count == 0) return;
                }
                if (dirty_) change(RowGlyph::kAnySet);
            }
        }
        // Most runs end before the cut. A change of style asked for has
        // been written above.
        if (pitch_ != 0 && count_ + count <= cut_chars_) [[likely]] {
            copy_plain(row_ + size_, bytes, count);
            size_ += count;
            count_ += static_cast<std::uint32_t>(count);
            units_ += static_cast<std::uint32_t>(count) * pitch_;
            last_width_ = pitch_;
            mark_cut();
            return;
        }
        const std::uint16_t last_width = (*glyphs_)[bytes[count - 1]].width;
        add_plain_cut(bytes, count);
        last_width_ = last_width;
    }

    // Printable ASCII with the backslashes and parentheses that the bits of
    // `escapes` mark (bit i for byte i), each one character of two bytes'
    // text.
    [[gnu::always_inline]] void add_escaped(const unsigned char* bytes, std::size_t count,
                                            std::uint64_t escapes) {
        if (slow_ && !style_settled(bytes[0])) [[unlikely]] {
            add_escaped_piecewise(bytes, count, escapes);
            return;
        }
        if (pitch_ == 0 || count_ + count > cut_chars_) [[unlikely]] {
            add_escaped_piecewise(bytes, count, escapes);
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
        last_width_ = pitch_;
        mark_cut();
    }

   private:
    // A run that begins with `first` goes on in the style asked for, its
    // change now settled, unless it has cells to overwrite or leading
    // blanks that may stay in the style shown: then it goes piece by piece.
    bool style_settled(unsigned char first) {
        if (under_count_ != 0) return false;
        if (bare()) {
            begin_in_style();
            return true;
        }
        if (first == ' ' && blanks_alike()) return false;
        change(RowGlyph::kAnySet);
        return true;
    }

    // Nothing on the row yet: the style asked for goes before its string,
    // where put_row writes it, so that the row's bytes do not wait for its
    // text.
    void begin_in_style() {
        prefix_style_ = style_;
        shown_ = style_;
        dirty_ = false;
        slow_ = under_count_ != 0;
        open_at(1);
        prefixed_ = true;
    }

    // The row holds nothing: no character, and no style before its string.
    bool bare() const { return size_ == 1 && !prefixed_; }

    // The style of the row's first string.
    const PrintStyle& first_style() const { return prefixed_ ? prefix_style_ : start_shown_; }

    // The same piece by piece, where the glyphs' widths differ, the row may
    // be cut or the style changes.
    [[gnu::noinline]] void add_escaped_piecewise(const unsigned char* bytes, std::size_t count,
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

    // Plain bytes that may reach past the cut, kept out of the line so that
    // the common case above inlines.
    [[gnu::noinline]] void add_plain_cut(const unsigned char* bytes, std::size_t count) {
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
                add_one(*bytes++);  // however wide, one goes on an empty row
                --count;
            }
        }
    }

   public:
    [[gnu::always_inline]] void add(Glyph glyph) {
        if (slow_) [[unlikely]]
            under_pos_ = std::min(under_count_, under_pos_ + 1);
        add_one(glyph);
    }

    // The last character, `glyph`, goes.
    void drop_last(Glyph glyph) {
        if (count_ == 0) return;  // it went out with a wrapped row
        size_ -= (*glyphs_)[glyph].size;
        --count_;
        units_ -= last_width_;
        if (under_pos_ != 0) --under_pos_;
        if (cut_count_ > count_) mark_cut();
    }

    // The text line ends: its last row goes out, however empty.
    void end_line() {
        settle();
        put_row('R');
        ++line_;
        line_shown_ = false;
    }

    // The row begun ends; the column ends with it, and the sheet with its
    // last column. The text's line goes on after it: its next row is no
    // new line of the text, and carries no number.
    void form_feed() {
        settle();
        if (count_ != 0) put_row('R');
        if (sheet_open_ && !column_ended_) end_column();
    }

    // The end of the text: the last line without its line end, if any.
    void finish() {
        settle();
        if (count_ != 0) put_row('R');
        end_sheet();
        if (!any_sheet_) {
            sink_.begin_sheet();
            sink_.end_sheet();
        }
    }

   private:
    // The most that the changes before one cell take: the string's end,
    // ")x w Z" CR LF at most, a set "U<n> ", a style "fg bg flags Y" and "("
    // (48 bytes), twice where a set's change before a struck-over glyph
    // stays, and a move back for a second glyph in the cell.
    static constexpr std::size_t kChangeRoom = 160;
    // ")x w Z" CR LF "()R" or ")W", CR LF, and the room of a copy's last 32 bytes.
    static constexpr std::size_t kCopied = 32;
    static constexpr std::size_t kFrame = 48 + kCopied;
    // Before a row: "NC" CR LF, the change to the next column, "n N", the
    // line number, up to 20 digits, and the style it begins in, up to 22
    // bytes.
    static constexpr std::array<unsigned char, 4> kNextColumn = {'N', 'C', '\r', '\n'};
    static constexpr std::size_t kMarksRoom = 64;

    // The text of a style, "fg bg flags Y".
    static constexpr std::size_t kStyleCopied = 32;
    struct StyleText {
        std::size_t size = 0;
        unsigned char bytes[kStyleCopied] = {};
    };

    // A cell of the row, and the glyph printed over it, if any.
    struct Cell {
        Glyph glyph;
        PrintStyle style;
        Glyph over;
        PrintStyle over_style;
    };

    [[gnu::always_inline]] void add_one(Glyph glyph) {
        const RowGlyph g = (*glyphs_)[glyph];
        if (units_ + g.width > row_units_ && count_ != 0) [[unlikely]]
            cut_rows_before(g.width);
        if (dirty_ || (g.set != set_ && g.set != RowGlyph::kAnySet)) [[unlikely]] {
            if (!dirty_ && !shown_.placed())
                change_set(g.set);
            else
                change(g.set);
        }
        unsigned char* const out = row_ + size_;
        std::memcpy(out, g.bytes, sizeof g.bytes);
        size_ += g.size;
        ++count_;
        units_ += g.width;
        last_width_ = g.width;
        if (units_ <= wrapped_units_ && glyph != kWideBoxLeft) mark_cut();
    }

    // What change() writes for a change of set alone, in a string whose
    // style has no box or line, as mixed scripts ask for it at every word:
    // ")show" CR LF "U<n>(".
    void change_set(unsigned char set) {
        static constexpr std::size_t kSize = 10;
        unsigned char* const out = put_bytes(row_ + size_, ")show\r\nU");
        out[0] = static_cast<unsigned char>('0' + set);
        out[1] = '(';
        set_ = set;
        shown_ = style_;
        slow_ = under_count_ != 0;
        size_ += kSize;
        open_at(size_);
    }

    // Rows are cut until a character `width` wide fits.
    [[gnu::noinline]] void cut_rows_before(std::uint32_t width) {
        while (units_ + width > row_units_ && count_ != 0) cut_row();
    }

    // Blanks print nothing in any ink or font style, and are as wide in
    // each: without a box or a line, before and after, they need no change.
    bool blanks_alike() const { return !style_.placed() && !shown_.placed(); }

    // The bytes of a command's text, without its terminating zero: the row
    // is no C string.
    template <std::size_t kSize>
    static unsigned char* put_bytes(unsigned char* out, const char (&text)[kSize]) {
        std::copy(text, text + kSize - 1, out);
        return out + kSize - 1;
    }
    static unsigned char* put_integer(unsigned char* out, long value) {
        char* const at = reinterpret_cast<char*>(out);
        return reinterpret_cast<unsigned char*>(std::to_chars(at, at + 24, value).ptr);
    }
    // "fg bg flags Y": the texts of the last styles written are kept.
    const StyleText& style_text(const PrintStyle& style) {
        return style_texts_.of(style, style.word(), [&] {
            StyleText made;
            unsigned char* end = made.bytes;
            end = put_integer(end, static_cast<long>(style.fg()));
            *end++ = ' ';
            end = put_integer(end, style.bg());
            *end++ = ' ';
            end = put_integer(end, static_cast<long>(style.flags()));
            end = put_bytes(end, " Y");
            made.size = static_cast<std::size_t>(end - made.bytes);
            return made;
        });
    }
    unsigned char* put_style(unsigned char* out, const PrintStyle& style) {
        const StyleText& text = style_text(style);
        // At most 22 bytes, copied as 32: the row has the room.
        std::memcpy(out, text.bytes, kStyleCopied);
        return out + text.size;
    }
    // The same ending at `at`, before a row's string; returns where it begins.
    unsigned char* put_style_before(unsigned char* at, const PrintStyle& style) {
        const StyleText& text = style_text(style);
        at -= text.size;
        std::memcpy(at, text.bytes, text.size);
        return at;
    }

    // The open string ends: ")show" CR LF, or ")x w Z" CR LF where its
    // style is placed.
    unsigned char* close_string(unsigned char* out) const {
        if (!shown_.placed()) return put_bytes(out, ")show\r\n");
        *out++ = ')';
        out = put_integer(out, run_units_);
        *out++ = ' ';
        out = put_integer(out, units_ - run_units_);
        return put_bytes(out, " Z\r\n");
    }

    // A string begins at `at`, at the row's units so far.
    void open_at(std::size_t at) {
        string_start_ = at;
        run_units_ = units_;
        undo_ = kNoUndo;
    }

    // The string goes on in set `set` (kAnySet: any) and in the style asked
    // for: the change between two strings, or before the row's string.
    void change(unsigned char set) {
        const bool new_set = set != RowGlyph::kAnySet && set != set_;
        if (dirty_ && prefixed_ && size_ == 1) {
            // Nothing printed since the style before the row's string: it goes.
            shown_ = start_shown_;
            prefixed_ = false;
            open_at(1);
            if (cut_size_ > size_) mark_cut();  // no character goes with it
            dirty_ = !(style_ == shown_);
            if (!dirty_ && !new_set) {
                slow_ = under_count_ != 0;
                return;
            }
        }
        if (dirty_ && !new_set && undo_ != kNoUndo && size_ == string_start_) {
            // Nothing printed since the last change of style: it goes.
            size_ = undo_;
            shown_ = undo_shown_;
            string_start_ = undo_string_start_;
            run_units_ = undo_run_units_;
            undo_ = kNoUndo;
            if (cut_size_ > size_) mark_cut();  // no character goes with it
            dirty_ = !(style_ == shown_);
            if (!dirty_ && !new_set) {
                slow_ = under_count_ != 0;
                return;
            }
        }
        if (dirty_ && bare()) {
            begin_in_style();
            if (!new_set) return;
        }
        unsigned char* out = row_ + size_;
        const std::size_t at = size_;
        const PrintStyle before = shown_;
        const std::size_t before_start = string_start_;
        const std::uint32_t before_units = run_units_;
        out = close_string(out);
        if (new_set) {
            *out++ = 'U';
            *out++ = static_cast<unsigned char>('0' + set);
            set_ = set;
            if (dirty_) *out++ = ' ';
        }
        if (dirty_) out = put_style(out, style_);
        *out++ = '(';
        const bool style_only = dirty_ && !new_set;
        shown_ = style_;
        dirty_ = false;
        slow_ = under_count_ != 0;
        size_ = static_cast<std::size_t>(out - row_);
        open_at(size_);
        if (style_only) {
            undo_ = at;
            undo_shown_ = before;
            undo_string_start_ = before_start;
            undo_run_units_ = before_units;
        }
    }

    // The cells that the characters after a lone CR left: they print
    // after them, in their own styles.
    void settle() {
        if (under_count_ == 0) return;
        const std::uint32_t cells = under_count_;
        const std::uint32_t from = under_pos_;
        under_count_ = 0;
        under_pos_ = 0;
        const PrintStyle wanted = style_;
        for (std::uint32_t i = from; i < cells; ++i) {
            const Cell& cell = under_[i];
            set_style(cell.style);
            add_one(cell.glyph);
            if (cell.over == kNoGlyph) continue;
            set_style(cell.over_style);
            overlay(cell.glyph);
            add_one(cell.over);
        }
        set_style(wanted);
    }

    // The next glyph of a row's string at `text`, before `end`, with the set
    // and style of the commands before it, and whether a move back before
    // it prints it over the glyph before; false when only commands are
    // left. The row's own bytes begin with its string's "(": a style
    // before it is put there only when the row goes out (first_style).
    bool read_cell(const unsigned char*& text, const unsigned char* end, unsigned char& set,
                   PrintStyle& style, Glyph& glyph, bool& over) const {
        over = false;
        while (text != end) {
            if (*text == ')') {  // a ")" of the text is escaped: this is a command
                ++text;
                read_command(text, end, set, style, over);
                continue;
            }
            glyph = glyph_at(text, set);
            return true;
        }
        return false;
    }

    // The commands between two strings, up to the next one's "(".
    static void read_command(const unsigned char*& text, const unsigned char* end,
                             unsigned char& set, PrintStyle& style, bool& moved_back) {
        long numbers[3] = {};
        while (text != end && *text != '(') {
            const unsigned char c = *text;
            if (c == '-' || (c >= '0' && c <= '9')) {
                long value = 0;
                const char* const at = reinterpret_cast<const char*>(text);
                const char* const stop = reinterpret_cast<const char*>(end);
                text = reinterpret_cast<const unsigned char*>(std::from_chars(at, stop, value).ptr);
                numbers[0] = numbers[1];
                numbers[1] = numbers[2];
                numbers[2] = value;
                continue;
            }
            if (c == 'U' && text + 1 != end && text[1] >= '0' && text[1] <= '9') {
                set = static_cast<unsigned char>(text[1] - '0');
                text += 2;
                continue;
            }
            if (c == 'M') moved_back = true;
            if (c == 'Y')
                style = {static_cast<std::uint32_t>(numbers[0]),
                         static_cast<std::int32_t>(numbers[1]), static_cast<unsigned>(numbers[2])};
            ++text;
        }
        if (text != end) ++text;
    }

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
                const std::uint32_t width = (*glyphs_)[bytes[taken]].width;
                if (units + width > limit) break;
                units += width;
            }
            units_ = units;
        }
        copy_plain(row_ + size_, bytes, taken);
        size_ += taken;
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
        cut_shown_ = shown_;
        cut_units_ = units_;
        cut_run_units_ = run_units_;
    }

    // The character whose text begins at `text` in a string of set `set`,
    // with a change of set before it, which changes `set`: its glyph;
    // `text` moves past it.
    static Glyph glyph_at(const unsigned char*& text, unsigned char set) {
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
        std::size_t taken = cut_size_;
        unsigned char set = cut_set_;
        PrintStyle style = cut_shown_;
        std::uint32_t units = cut_units_;
        std::uint32_t run_units = cut_run_units_;
        if (cut_count_ == 0) {  // at least one character
            set = start_set_;
            style = first_style();
            const unsigned char* text = row_ + 1;  // past the string's "("
            Glyph glyph = 0;
            bool over = false;
            read_cell(text, row_ + size_, set, style, glyph, over);
            taken = static_cast<std::size_t>(text - row_);
            units = (*tables_[style.font_style()])[glyph].width;
            run_units = 0;
        }
        const std::size_t rest = size_ - taken;
        std::memcpy(rest_.get(), row_ + taken, rest);
        size_ = taken;
        set_ = set;
        shown_ = style;
        units_ = units;
        run_units_ = run_units;
        // The characters after the cut have overwritten their cells already.
        const std::uint32_t cells = under_count_;
        under_count_ = 0;
        const PrintStyle wanted = style_;
        put_row('W');
        const unsigned char* text = rest_.get();
        const unsigned char* const end = text + rest;
        Glyph glyph = 0;
        Glyph last = 0;
        bool over = false;
        while (read_cell(text, end, set, style, glyph, over)) {
            set_style(style);
            if (over) overlay(last);
            add_one(glyph);
            last = glyph;
        }
        under_count_ = cells;
        set_style(wanted);
        // The characters that go on after the cut are in the style asked
        // for, though the rest ended in its change.
        if (dirty_) change(RowGlyph::kAnySet);
    }

    void put_row(unsigned char command) {
        unsigned char* start = row_;
        if (prefixed_) start = put_style_before(start, prefix_style_);
        if (!sheet_open_) {
            sink_.begin_sheet();
            sheet_open_ = true;
            rows_ = 0;
            column_ = 0;
            any_sheet_ = true;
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
        unsigned char* end = row_ + size_;
        if (shown_.placed() && size_ != string_start_) end = put_bytes(close_string(end), "(");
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
        shown_ = {};
        start_shown_ = {};
        cut_shown_ = {};
        set_style(style_);
    }

    void clear_row() {
        start_set_ = set_;
        start_shown_ = shown_;
        restart_row_string();
    }

    // The row's string begun again, empty, with the cut at its start, in
    // the set and style the row starts in (set_, shown_).
    void restart_row_string() {
        row_[0] = '(';
        size_ = 1;
        prefixed_ = false;
        overlay_at_ = 0;
        count_ = 0;
        units_ = 0;
        open_at(1);
        mark_cut();
    }

    static constexpr std::size_t kNoUndo = ~std::size_t{0};

    RecentResults<PrintStyle, StyleText, 512> style_texts_;

    const std::array<const RowGlyphs*, 4> tables_;
    const RowGlyphs* glyphs_;  // of the style's font
    const std::uint32_t row_units_;
    const std::uint32_t wrapped_units_;
    const std::uint32_t text_rows_;
    const std::uint32_t columns_;
    const std::uint32_t number_every_;
    Sink& sink_;
    std::uint16_t pitch_ = 0;                   // the width of every glyph, 0 if they differ
    std::uint32_t cut_chars_ = 0;               // with a pitch: the characters up to the cut
    std::uint32_t full_chars_ = 0;              // and of a full row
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
    // The style asked for, and the one the open string is in (at the row's
    // start, at the cut); dirty_ while they differ.
    PrintStyle style_;
    PrintStyle shown_;
    PrintStyle start_shown_;
    PrintStyle cut_shown_;
    bool dirty_ = false;
    bool slow_ = false;  // dirty_, or cells to overwrite
    std::uint32_t cut_units_ = 0;
    std::size_t string_start_ = 1;  // the open string's first character
    bool prefixed_ = false;         // a style goes before the row's string: prefix_style_
    PrintStyle prefix_style_;
    std::uint32_t run_units_ = 0;  // its place in the row
    std::uint32_t cut_run_units_ = 0;
    std::uint16_t last_width_ = 0;  // of the last character
    std::uint32_t overlay_at_ = 0;  // the cell with two glyphs, counted from 1; 0: none
    // The last change of style alone, taken back while no character
    // follows it: where it began and what it changed.
    std::size_t undo_ = kNoUndo;
    PrintStyle undo_shown_;
    std::size_t undo_string_start_ = 0;
    std::uint32_t undo_run_units_ = 0;
    // A row overwritten after a lone CR: its cells, and how many the
    // characters since have taken.
    std::unique_ptr<Cell[]> under_;
    std::uint32_t under_count_ = 0;
    std::uint32_t under_pos_ = 0;
    std::uint32_t rows_ = 0;     // rows in the open column
    std::uint32_t column_ = 0;   // the open column of the sheet, from 0
    bool column_ended_ = false;  // the open column is done: the next row opens the next
    bool sheet_open_ = false;
    std::uint64_t line_ = 1;   // the text's line that the rows are of
    bool line_shown_ = false;  // a row of it has gone out
    bool any_sheet_ = false;
};
