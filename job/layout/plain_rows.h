#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

#include "job/layout/font_widths.h"
#include "job/layout/sheet_geometry.h"
#include "job/text/code_page_1252.h"
#include "job/text/tab_stops.h"
#include "job/text/utf8_decoder.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The layout of text that is not UTF-8, in one pass from the bytes to the
// rows' strings: the same rows and sheets as text_characters.h and
// row_layout.h give, which spell out the rules, but the runs of plain
// bytes (printable ASCII that needs no escape) are found 16 at a time.
// fixed_pitch_rows.h does the same for Courier by counting.
//
// A row is built in a buffer, "(" first, and leaves whole with its
// command. The bytes past the cut (where the room for the wrap mark ends)
// may yet go to the next row; they are moved there when the line goes on
// past the row. The sink gets:
//   begin_sheet(), end_sheet()
//   write_row(const unsigned char* bytes, std::size_t size)   "(...)R\r\n" or W

struct PlainRules {
    std::size_t tab_fill = 3;          // blanks for a tab
    std::uint32_t tab_stop_width = 0;  // 0: a tab is tab_fill blanks
    bool utf8 = false;                 // bytes from 0x80 are UTF-8
};

namespace plain_rows {

// Needs work: a control byte, a byte from 0x80, a backslash, a parenthesis.
constexpr bool is_special(unsigned char c) {
    return c < 0x20 || c > 0x7F || c == '\\' || c == '(' || c == ')';
}

inline const unsigned char* next_special(const unsigned char* at, const unsigned char* end) {
#if defined(__SSE2__)
    while (end - at >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        // As signed bytes, 0x80 to 0xFF are negative: one comparison finds
        // the control bytes and the high bytes at once; '(' and ')' are
        // both ')' with the low bit set.
        const __m128i outside = _mm_cmplt_epi8(v, _mm_set1_epi8(0x20));
        const __m128i backslash = _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'));
        const __m128i paren = _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(1)), _mm_set1_epi8(')'));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(outside, backslash), paren));
        if (mask != 0) return at + __builtin_ctz(static_cast<unsigned>(mask));
        at += 16;
    }
#endif
    while (at != end && !is_special(*at)) ++at;
    return at;
}

constexpr char32_t kByteOrderMark = 0xFEFF;

constexpr bool is_ascii_letter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The bytes of the character that begins at `text` in a row's string:
// an octal escape, a backslash's escape, or the byte.
inline std::size_t escape_size(const unsigned char* text) {
    if (text[0] != '\\') return 1;
    return text[1] >= '0' && text[1] <= '7' ? 4 : 2;
}

inline unsigned char octal_code(const unsigned char* text) {
    return static_cast<unsigned char>((text[1] - '0') << 6 | (text[2] - '0') << 3 |
                                      (text[3] - '0'));
}

constexpr unsigned char kBlanks[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                       ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

}  // namespace plain_rows

// Proportional fonts: each character measured by the width table.
template <class Sink>
class MeasuredRows {
   public:
    MeasuredRows(const SheetGeometry& geometry, const FontWidths& widths, PlainRules rules,
                 Sink& sink)
        : widths_(widths),
          row_units_(geometry.row_units),
          wrapped_units_(geometry.wrapped_units),
          text_rows_(geometry.text_rows),
          rules_(rules),
          sink_(sink) {
        const std::uint16_t narrowest = *std::min_element(widths.begin(), widths.end());
        // Every character of a row as an escape, one more on an empty row,
        // the parentheses, the command and the moved bytes' room.
        const std::size_t chars = row_units_ / std::max<std::uint16_t>(narrowest, 1) + 2;
        capacity_ = 4 * chars + 16;
        row_ = std::make_unique_for_overwrite<unsigned char[]>(capacity_);
        clear_row();
    }

    // `bytes`, in which a CR LF stands for one LF. A CR that ends them waits
    // for the next bytes.
    void convert(std::span<const unsigned char> bytes) {
        if (bytes.empty()) return;
        if (held_cr_ && bytes.front() != '\n') ascii_special('\r');
        const std::uint64_t offset = text_bytes_;
        text_bytes_ += bytes.size();
        held_cr_ = bytes.back() == '\r';
        if (held_cr_) bytes = bytes.first(bytes.size() - 1);
        const unsigned char* const begin = bytes.data();
        const unsigned char* at = begin;
        const unsigned char* const end = at + bytes.size();
        while (at != end) {
            const unsigned char* const special = plain_rows::next_special(at, end);
            if (special != at) {
                interrupt();
                add_plain(at, static_cast<std::size_t>(special - at));
                letter_before_ = rules_.utf8 && plain_rows::is_ascii_letter(special[-1]);
                last_letter_ = special[-1];
            }
            if (special == end) break;
            at = special + 1;
            const unsigned char c = *special;
            if (rules_.utf8 && c >= 0x80) {
                utf8_byte(c, offset + static_cast<std::uint64_t>(special - begin));
                continue;
            }
            if (c == '\r' && at != end && *at == '\n') continue;
            ascii_special(c);
        }
    }

    // The end of the text: the last line without its line end, if any.
    void finish() {
        if (held_cr_) ascii_special('\r');
        held_cr_ = false;
        interrupt();
        if (count_ != 0) put_row('R');
        end_sheet();
    }

   private:
    // An ASCII byte that is not plain: it ends a UTF-8 sequence left open.
    void ascii_special(unsigned char c) {
        interrupt();
        special_byte(c);
    }

    // A sequence of UTF-8 cut short: one "*" a byte.
    void interrupt() {
        if (decoder_.pending() == 0) return;
        for (std::uint8_t n = decoder_.interrupt(); n > 0; --n) add_one('*');
        letter_before_ = false;
    }

    // A byte from 0x80 of UTF-8 text, `offset` bytes into the text: a
    // byte-order mark that the text begins with prints nothing.
    void utf8_byte(unsigned char c, std::uint64_t offset) {
        const Utf8Step step = decoder_.feed(c);
        if (step.stars != 0) letter_before_ = false;
        for (std::uint8_t n = step.stars; n > 0; --n) add_one('*');
        if (step.code_point == Utf8Step::kNone) return;
        if (step.code_point == plain_rows::kByteOrderMark && offset == 2) return;
        add_code_point(step.code_point);
    }

    // A combining mark right after an ASCII letter of the line makes the
    // composed letter where the code page has one: the letter, still the
    // row's last character, gives way to it. No composed letter is
    // narrower than its letter, so the rows cut as if it came alone.
    void add_code_point(char32_t code_point) {
        const bool after_letter = letter_before_;
        letter_before_ = false;
        if (after_letter && is_combining_mark(code_point)) {
            const unsigned char composed = composed_1252_byte(last_letter_, code_point);
            if (composed != 0) {
                drop_last_letter();
                add_code(composed);
                return;
            }
        }
        const unsigned char byte = code_page_1252_byte(code_point);
        add_code(byte != 0 ? byte : '*');
    }

    void drop_last_letter() {
        --size_;
        --count_;
        units_ -= widths_[last_letter_];
        if (cut_count_ > count_) {
            cut_count_ = count_;
            cut_size_ = size_;
        }
    }

    void add_code(unsigned char code) {
        if (code >= 0x80)
            add_octal(code);
        else if (code == '\\' || code == '(' || code == ')')
            add_escaped(code);
        else
            add_one(code);
    }

    // A code from 0x80 as an octal escape, so that the job stays 7-bit.
    void add_octal(unsigned char code) {
        const std::uint32_t width = widths_[code];
        room_for(width);
        row_[size_++] = '\\';
        row_[size_++] = static_cast<unsigned char>('0' + (code >> 6));
        row_[size_++] = static_cast<unsigned char>('0' + (code >> 3 & 7));
        row_[size_++] = static_cast<unsigned char>('0' + (code & 7));
        took(width);
    }

    void special_byte(unsigned char c) {
        letter_before_ = false;
        switch (c) {
            case '\n':
                put_row('R');
                line_before_ = 0;
                return;
            case '\f':
                if (count_ != 0) put_row('R');
                line_before_ = 0;
                end_sheet();
                return;
            case '\t':
                add_blanks(rules_.tab_stop_width != 0
                               ? blanks_to_tab_stop(line_before_ + count_, rules_.tab_stop_width)
                               : rules_.tab_fill);
                return;
            case '\\':
            case '(':
            case ')':
                add_escaped(c);
                return;
            default:
                add_one('*');
                return;
        }
    }

    void add_blanks(std::size_t count) { add_plain(plain_rows::kBlanks, count); }

    // Makes room for a character `width` wide: the row is cut, as often as
    // it takes, while it is too full for it.
    void room_for(std::uint32_t width) {
        while (units_ + width > row_units_ && count_ != 0) cut_row();
    }

    void took(std::uint32_t width) {
        ++count_;
        units_ += width;
        if (units_ <= wrapped_units_) {
            cut_size_ = size_;
            cut_count_ = count_;
        }
    }

    void add_one(unsigned char c) {
        const std::uint32_t width = widths_[c];
        room_for(width);
        row_[size_++] = c;
        took(width);
    }

    void add_escaped(unsigned char c) {
        const std::uint32_t width = widths_[c];
        room_for(width);
        row_[size_++] = '\\';
        row_[size_++] = c;
        took(width);
    }

    // Bytes that are each one character and themselves: summed in two
    // runs, up to the cut and up to the row's end, before the row is cut.
    void add_plain(const unsigned char* bytes, std::size_t count) {
        std::size_t i = 0;
        while (i < count) {
            if (units_ <= wrapped_units_) {
                i = take_while_within(bytes, i, count, wrapped_units_);
                cut_size_ = size_;
                cut_count_ = count_;
                if (i == count) return;
            }
            i = take_while_within(bytes, i, count, row_units_);
            if (i == count) return;
            if (count_ != 0) {
                cut_row();
            } else {
                add_one(bytes[i++]);  // however wide, one goes on an empty row
            }
        }
    }

    // Takes characters from `i` on while their widths stay within `limit`;
    // returns where it stopped.
    std::size_t take_while_within(const unsigned char* bytes, std::size_t i, std::size_t count,
                                  std::uint32_t limit) {
        std::uint32_t units = units_;
        unsigned char* out = row_.get() + size_;
        const std::size_t from = i;
        for (; i < count; ++i) {
            const std::uint32_t width = widths_[bytes[i]];
            if (units + width > limit) break;
            units += width;
            *out++ = bytes[i];
        }
        units_ = units;
        size_ += i - from;
        count_ += static_cast<std::uint32_t>(i - from);
        return i;
    }

    // The row is full and the line goes on: the characters up to the cut
    // leave as a wrapped row, the rest begin the next row.
    void cut_row() {
        std::size_t taken = cut_size_;
        std::uint32_t taken_count = cut_count_;
        if (taken_count == 0) {
            taken = 1 + plain_rows::escape_size(row_.get() + 1);  // at least one character
            taken_count = 1;
        }
        // The rest, moved out of the way of the row's end.
        unsigned char rest[16];
        std::unique_ptr<unsigned char[]> long_rest;
        const std::size_t rest_size = size_ - taken;
        unsigned char* kept = rest;
        if (rest_size > sizeof rest) {
            long_rest = std::make_unique_for_overwrite<unsigned char[]>(rest_size);
            kept = long_rest.get();
        }
        std::memcpy(kept, row_.get() + taken, rest_size);
        size_ = taken;
        const std::uint64_t before = line_before_ + taken_count;
        put_row('W');
        line_before_ = before;
        for (std::size_t i = 0; i < rest_size; i += plain_rows::escape_size(kept + i)) {
            if (plain_rows::escape_size(kept + i) == 4)
                add_octal(plain_rows::octal_code(kept + i));
            else if (kept[i] == '\\')
                add_escaped(kept[i + 1]);
            else
                add_one(kept[i]);
        }
    }

    void put_row(unsigned char command) {
        if (!sheet_open_) {
            sink_.begin_sheet();
            sheet_open_ = true;
            rows_ = 0;
        }
        row_[size_++] = ')';
        row_[size_++] = command;
        row_[size_++] = '\r';
        row_[size_++] = '\n';
        sink_.write_row(row_.get(), size_);
        clear_row();
        if (++rows_ == text_rows_) end_sheet();
    }

    void end_sheet() {
        if (!sheet_open_) return;
        sink_.end_sheet();
        sheet_open_ = false;
    }

    void clear_row() {
        row_[0] = '(';
        size_ = 1;
        count_ = 0;
        units_ = 0;
        cut_size_ = 1;
        cut_count_ = 0;
        line_before_ = 0;
    }

    const FontWidths& widths_;
    const std::uint32_t row_units_;
    const std::uint32_t wrapped_units_;
    const std::uint32_t text_rows_;
    const PlainRules rules_;
    Sink& sink_;
    std::unique_ptr<unsigned char[]> row_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;           // bytes of the row's string so far
    std::uint32_t count_ = 0;        // its characters
    std::uint32_t units_ = 0;        // their widths
    std::size_t cut_size_ = 0;       // the bytes and characters that leave
    std::uint32_t cut_count_ = 0;    // room for the mark
    std::uint64_t line_before_ = 0;  // characters of the line in rows before
    std::uint32_t rows_ = 0;
    bool sheet_open_ = false;
    bool held_cr_ = false;  // the last bytes ended in a CR
    // UTF-8 text: the sequence begun, the bytes before the span, and the
    // row's last character when it is an ASCII letter that a mark may change.
    Utf8Decoder decoder_;
    std::uint64_t text_bytes_ = 0;
    bool letter_before_ = false;
    unsigned char last_letter_ = 0;
};
