#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "job/layout/font_widths.h"
#include "job/layout/sheet_geometry.h"
#include "job/text/glyph_sets.h"

// Lays the characters of the text out in rows and the rows on sheets.
// A row takes characters while their widths sum to at most the row's
// width. A line that goes on past that is cut where its characters still
// leave room for the wrap mark (at least one character a row) and goes on
// in the next row; the cut row is a wrapped one. A sheet ends when its
// rows are full or at a form feed; the next opens with the next row, so
// that no sheet is ever empty.
//
// The characters are codes of the prolog's encoding, or with UTF-8 text
// glyphs of its font sets (GlyphWidths). The sink gets:
//   begin_sheet()                        before the first row of a sheet
//   row(std::span<const Code> codes, bool wrapped)
//   end_sheet()                          after its last row

// The widths of the glyphs of every set of one font: set 0 and the
// letters of sets 1 to 3 by the font's metrics, the cells of box drawing
// and of the signs a Courier column, as the prolog draws them.
struct GlyphWidths {
    const FontWidths& own;
    const std::array<FontWidths, 3>& sets;
};

inline std::uint32_t width_of(const FontWidths& widths, unsigned char code) {
    return widths[code];
}

inline std::uint32_t width_of(const GlyphWidths& widths, Glyph glyph) {
    constexpr std::uint32_t kCell = 600;
    const unsigned set = set_of(glyph);
    const auto code = static_cast<unsigned char>(glyph & 0xFF);
    if (set == 0) return widths.own[code];
    return set <= 3 ? widths.sets[set - 1][code] : kCell;
}

inline std::uint16_t narrowest_of(const FontWidths& widths) {
    return *std::min_element(widths.begin(), widths.end());
}

inline std::uint16_t narrowest_of(const GlyphWidths& widths) {
    std::uint16_t narrowest = narrowest_of(widths.own);
    for (const FontWidths& set : widths.sets) narrowest = std::min(narrowest, narrowest_of(set));
    return narrowest;
}

// A row may be cut after the glyph: never between the halves of a wide box.
constexpr bool may_cut_after(unsigned char) {
    return true;
}
constexpr bool may_cut_after(Glyph glyph) {
    return glyph != kWideBoxLeft;
}

template <class Sink, class Code = unsigned char, class Widths = FontWidths>
class RowLayout {
   public:
    RowLayout(const SheetGeometry& geometry, const Widths& widths, Sink& sink)
        : widths_(widths),
          row_units_(geometry.row_units),
          wrapped_units_(geometry.wrapped_units),
          text_rows_(geometry.text_rows),
          sink_(sink) {
        // Characters are added as long as the row's width allows, and one
        // more, however wide, on an empty row.
        codes_.resize(row_units_ / std::max<std::uint16_t>(narrowest_of(widths), 1) + 2);
    }

    void add(Code code) {
        const std::uint32_t width = width_of(widths_, code);
        while (units_ + width > row_units_ && count_ != 0) cut_row();
        codes_[count_++] = code;
        units_ += width;
        if (units_ <= wrapped_units_ && may_cut_after(code)) cut_ = count_;
    }

    void add_glyph(Glyph glyph) requires std::same_as<Code, Glyph> { add(glyph); }

    // The text line ends: its last row goes out, however empty.
    void end_line() {
        put_row(count_, false);
        clear_row();
    }

    // The row begun ends the line; the sheet ends with it.
    void form_feed() {
        if (count_ != 0) end_line();
        end_sheet();
    }

    // The end of the text: the last line without its line end, if any.
    void finish() {
        if (count_ != 0) end_line();
        end_sheet();
    }

   private:
    // The row is full and the line goes on: the characters up to the cut
    // leave as a wrapped row, the rest begin the next row.
    void cut_row() {
        const std::size_t taken = std::max<std::size_t>(cut_, 1);
        put_row(taken, true);
        std::copy(codes_.begin() + static_cast<std::ptrdiff_t>(taken),
                  codes_.begin() + static_cast<std::ptrdiff_t>(count_), codes_.begin());
        count_ -= taken;
        units_ = 0;
        cut_ = 0;
        for (std::size_t i = 0; i < count_; ++i) {
            units_ += width_of(widths_, codes_[i]);
            if (units_ <= wrapped_units_ && may_cut_after(codes_[i])) cut_ = i + 1;
        }
    }

    void put_row(std::size_t count, bool wrapped) {
        if (!sheet_open_) {
            sink_.begin_sheet();
            sheet_open_ = true;
            rows_ = 0;
        }
        sink_.row(std::span<const Code>(codes_.data(), count), wrapped);
        if (++rows_ == text_rows_) end_sheet();
    }

    void end_sheet() {
        if (!sheet_open_) return;
        sink_.end_sheet();
        sheet_open_ = false;
    }

    void clear_row() {
        count_ = 0;
        units_ = 0;
        cut_ = 0;
    }

    const Widths& widths_;
    const std::uint32_t row_units_;
    const std::uint32_t wrapped_units_;
    const std::uint32_t text_rows_;
    Sink& sink_;
    std::vector<Code> codes_;  // the row begun
    std::size_t count_ = 0;
    std::uint32_t units_ = 0;  // their widths
    std::size_t cut_ = 0;      // the characters that leave room for the mark
    std::uint32_t rows_ = 0;   // rows on the open sheet
    bool sheet_open_ = false;
};
