#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

#include "job/layout/plain_rows.h"
#include "job/layout/sheet_geometry.h"
#include "job/text/code_page_1252.h"
#include "job/text/tab_stops.h"
#include "job/text/utf8_decoder.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The layout of text that is not UTF-8 in a font whose glyphs are all as
// wide (Courier): every byte of the text is one character but for a tab,
// a line end, a form feed and the CR of a CR LF, so that a row is a count
// of bytes. Only control bytes stop the scan; the bytes between go into
// the row's string through a copy that escapes as it goes. The rows and
// sheets are those of row_layout.h. A sink that only counts sheets
// (`Sink::kWrites` false) gets no strings, and none are made.
//
// The sink gets begin_sheet() and end_sheet(), and gives the room for a
// row in the output, where it is made: reserve(size) and commit(end), the
// row then ending in "R\r\n" or "W\r\n".

namespace fixed_pitch_rows {

// Every piece of text that the functions below read may be read 16 bytes
// on: the layout copies the last bytes of a span where they have room.
constexpr std::size_t kReadAhead = 16;

// The first byte below 0x20 before `limit`, or from 0x80 too when `high`
// (UTF-8 text); else `limit`.
inline const unsigned char* next_control(const unsigned char* at, const unsigned char* limit,
                                         bool high) {
#if defined(__SSE2__)
    const __m128i highest = _mm_set1_epi8(0x1F);
    const int high_bits = high ? 0xFFFF : 0;
    for (; at < limit; at += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, highest), v)) |
                         (_mm_movemask_epi8(v) & high_bits);
        if (mask != 0) return std::min(at + __builtin_ctz(static_cast<unsigned>(mask)), limit);
    }
    return limit;
#else
    while (at < limit && *at >= 0x20 && (!high || *at < 0x80)) ++at;
    return at < limit ? at : limit;
#endif
}

// A "*", and the blanks of a tab (10 at most), readable 16 bytes on from
// any of them: a row may end among them.
constexpr unsigned char kStar[2 * kReadAhead] = {'*'};
constexpr std::array<unsigned char, 2 * kReadAhead> kBlanks = [] {
    std::array<unsigned char, 2 * kReadAhead> blanks{};
    blanks.fill(' ');
    return blanks;
}();

// Copies `count` bytes from 0x20 up, readable 16 bytes on, into a string: a backslash or
// parenthesis after a backslash, a byte from 0x80 as "*". Stores up to 16
// bytes past what it writes; returns the end of what it wrote.
inline unsigned char* escape_copy(unsigned char* to, const unsigned char* from, std::size_t count) {
    const unsigned char* const end = from + count;
#if defined(__SSE2__)
    while (from != end) {
        // Bytes past the piece are read and then left out of the mask.
        const auto left = static_cast<std::size_t>(end - from);
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i high = _mm_cmplt_epi8(v, _mm_setzero_si128());
        const __m128i backslash = _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'));
        const __m128i paren = _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(1)), _mm_set1_epi8(')'));
        auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(high, backslash), paren)));
        if (left < 16) mask &= (1u << left) - 1;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), v);
        if (mask == 0) {
            const std::size_t n = left < 16 ? left : 16;
            to += n;
            from += n;
            continue;
        }
        const auto plain = static_cast<std::size_t>(__builtin_ctz(mask));
        to += plain;
        from += plain;
        const unsigned char c = *from++;
        if (c >= 0x80) {
            *to++ = '*';
        } else {
            *to++ = '\\';
            *to++ = c;
        }
    }
#else
    for (; from != end; ++from) {
        const unsigned char c = *from;
        if (c >= 0x80) {
            *to++ = '*';
        } else {
            if (c == '\\' || c == '(' || c == ')') *to++ = '\\';
            *to++ = c;
        }
    }
#endif
    return to;
}

}  // namespace fixed_pitch_rows

template <class Sink>
class FixedPitchRows {
   public:
    FixedPitchRows(const SheetGeometry& geometry, std::uint32_t pitch, PlainRules rules, Sink& sink)
        : full_(std::max<std::uint32_t>(geometry.row_units / pitch, 1)),
          cut_at_(std::min(geometry.wrapped_units / pitch, full_)),
          text_rows_(geometry.text_rows),
          rules_(rules),
          sink_(sink) {
        // Every character as an octal escape, the parentheses, the command
        // and the room of the copy's stores past its end.
        capacity_ = 4 * std::size_t{full_} + 32;
        clear_row();
    }

    // `bytes`, in which a CR LF stands for one LF. A CR that ends them waits
    // for the next bytes. The last bytes go through a copy with room after
    // them.
    void convert(std::span<const unsigned char> bytes) {
        if (bytes.empty()) return;
        if (held_cr_ && bytes.front() != '\n') ascii_control('\r');
        const std::uint64_t offset = text_bytes_;
        text_bytes_ += bytes.size();
        held_cr_ = bytes.back() == '\r';
        if (held_cr_) bytes = bytes.first(bytes.size() - 1);
        constexpr std::size_t kTail = fixed_pitch_rows::kReadAhead;
        const unsigned char* const begin = bytes.data();
        const unsigned char* const end = begin + bytes.size();
        const unsigned char* const split = bytes.size() > kTail ? end - kTail : begin;
        convert_part(begin, split, end, offset);
        alignas(16) unsigned char last[2 * kTail] = {};
        const auto left = static_cast<std::size_t>(end - split);
        std::memcpy(last, split, left);
        convert_part(last, last + left, last + left,
                     offset + static_cast<std::uint64_t>(split - begin));
    }

    // The end of the text: the last line without its line end, if any.
    void finish() {
        if (held_cr_) ascii_control('\r');
        held_cr_ = false;
        interrupt();
        if (count_ != 0) put_row('R');
        end_sheet();
    }

   private:
    // The bytes from `at` to `limit`, which `end` follows: a CR just
    // before `limit` looks at the byte after it. `offset` is the place of
    // `at` in the text.
    void convert_part(const unsigned char* at, const unsigned char* limit, const unsigned char* end,
                      std::uint64_t offset) {
        const unsigned char* const begin = at;
        while (at < limit) {
            const unsigned char* const control =
                fixed_pitch_rows::next_control(at, limit, rules_.utf8);
            if (control != at) {
                interrupt();
                add_text(at, static_cast<std::size_t>(control - at));
                letter_before_ = rules_.utf8 && plain_rows::is_ascii_letter(control[-1]);
                last_letter_ = control[-1];
            }
            if (control == limit) break;
            at = control + 1;
            const unsigned char c = *control;
            if (c >= 0x80) {
                utf8_byte(c, offset + static_cast<std::uint64_t>(control - begin));
                continue;
            }
            if (c == '\r' && at != end && *at == '\n') continue;
            ascii_control(c);
        }
    }

    // A control byte: it ends a UTF-8 sequence left open.
    void ascii_control(unsigned char c) {
        interrupt();
        letter_before_ = false;
        control_byte(c);
    }

    // A sequence of UTF-8 cut short: one "*" a byte.
    void interrupt() {
        if (decoder_.pending() == 0) return;
        for (std::uint8_t n = decoder_.interrupt(); n > 0; --n)
            add_text(fixed_pitch_rows::kStar, 1);
        letter_before_ = false;
    }

    // A byte from 0x80 of UTF-8 text, `offset` bytes into the text: a
    // byte-order mark that the text begins with prints nothing.
    void utf8_byte(unsigned char c, std::uint64_t offset) {
        const Utf8Step step = decoder_.feed(c);
        if (step.stars != 0) letter_before_ = false;
        for (std::uint8_t n = step.stars; n > 0; --n) add_text(fixed_pitch_rows::kStar, 1);
        if (step.code_point == Utf8Step::kNone) return;
        if (step.code_point == plain_rows::kByteOrderMark && offset == 2) return;
        add_code_point(step.code_point);
    }

    // A combining mark right after an ASCII letter of the line makes the
    // composed letter where the code page has one, in the letter's place:
    // it is still the row's last character.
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
        --count_;
        if constexpr (Sink::kWrites) --size_;
        if (cut_count_ > count_) {
            cut_count_ = count_;
            cut_size_ = size_;
        }
    }

    void add_code(unsigned char code) {
        if (code < 0x80) {
            const unsigned char text[fixed_pitch_rows::kReadAhead] = {code};
            add_text(text, 1);
            return;
        }
        const unsigned char octal[4] = {'\\', static_cast<unsigned char>('0' + (code >> 6)),
                                        static_cast<unsigned char>('0' + (code >> 3 & 7)),
                                        static_cast<unsigned char>('0' + (code & 7))};
        add_escape(octal);
    }

    // One character as its octal escape.
    void add_escape(const unsigned char (&octal)[4]) {
        if (count_ == full_) cut_row();
        if constexpr (Sink::kWrites) {
            std::memcpy(row_ + size_, octal, sizeof octal);
            size_ += sizeof octal;
        }
        ++count_;
        if (count_ <= cut_at_) {
            cut_size_ = size_;
            cut_count_ = count_;
        }
    }

    void control_byte(unsigned char c) {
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
                add_text(fixed_pitch_rows::kBlanks.data(),
                         rules_.tab_stop_width != 0
                             ? blanks_to_tab_stop(line_before_ + count_, rules_.tab_stop_width)
                             : rules_.tab_fill);
                return;
            default:
                add_text(fixed_pitch_rows::kStar, 1);
                return;
        }
    }

    // `count` bytes from 0x20 up, each one character.
    void add_text(const unsigned char* text, std::size_t count) {
        while (count != 0) {
            if (count_ == full_) cut_row();
            std::size_t take = std::min<std::size_t>(count, full_ - count_);
            // The characters up to the cut stay in this row, whatever comes.
            if (count_ < cut_at_) {
                const std::size_t below = std::min<std::size_t>(take, cut_at_ - count_);
                copy(text, below);
                cut_size_ = size_;
                cut_count_ = count_;
                text += below;
                count -= below;
                take -= below;
            }
            copy(text, take);
            text += take;
            count -= take;
        }
    }

    void copy(const unsigned char* text, std::size_t count) {
        if constexpr (Sink::kWrites)
            size_ = static_cast<std::size_t>(
                fixed_pitch_rows::escape_copy(row_ + size_, text, count) - row_);
        count_ += static_cast<std::uint32_t>(count);
    }

    // The row is full and the line goes on: the characters up to the cut
    // leave as a wrapped row, the rest begin the next row.
    void cut_row() {
        std::size_t taken = cut_size_;
        std::uint32_t taken_count = cut_count_;
        if (taken_count == 0) {  // at least one character
            taken_count = 1;
            if constexpr (Sink::kWrites) taken = 1 + plain_rows::escape_size(row_ + 1);
        }
        const std::uint32_t rest_count = count_ - taken_count;
        unsigned char rest[64];
        std::unique_ptr<unsigned char[]> long_rest;
        unsigned char* kept = rest;
        std::size_t rest_size = 0;
        if constexpr (Sink::kWrites) {
            rest_size = size_ - taken;
            if (rest_size > sizeof rest) {
                long_rest = std::make_unique_for_overwrite<unsigned char[]>(rest_size);
                kept = long_rest.get();
            }
            std::memcpy(kept, row_ + taken, rest_size);
            size_ = taken;
        }
        const std::uint64_t before = line_before_ + taken_count;
        put_row('W');
        line_before_ = before;
        take_rest(kept, rest_size, rest_count);
    }

    // The characters after a cut, escaped already, begin the new row.
    void take_rest(const unsigned char* kept, std::size_t rest_size, std::uint32_t rest_count) {
        if (rest_count <= cut_at_) {
            if constexpr (Sink::kWrites) {
                std::memcpy(row_ + 1, kept, rest_size);
                size_ = 1 + rest_size;
            }
            count_ = rest_count;
            cut_size_ = size_;
            cut_count_ = count_;
            return;
        }
        // A row too narrow for its mark: the cut falls among them.
        for (std::uint32_t i = 0; i < rest_count; ++i) {
            if (count_ == full_) cut_row();
            if constexpr (Sink::kWrites) {
                const std::size_t n = plain_rows::escape_size(kept);
                std::memcpy(row_ + size_, kept, n);
                size_ += n;
                kept += n;
            }
            ++count_;
            if (count_ <= cut_at_) {
                cut_size_ = size_;
                cut_count_ = count_;
            }
        }
    }

    void put_row(unsigned char command) {
        if (!sheet_open_) begin_sheet();
        if constexpr (Sink::kWrites) {
            unsigned char* const end = row_ + size_;
            end[0] = ')';
            end[1] = command;
            end[2] = '\r';
            end[3] = '\n';
            sink_.commit(end + 4);
        }
        clear_row();
        if (++rows_ == text_rows_) end_sheet();
    }

    // The sheet's start goes before the row, which the sink's writing
    // would overwrite where it stands: it waits in a copy meanwhile.
    void begin_sheet() {
        std::unique_ptr<unsigned char[]> kept;
        if constexpr (Sink::kWrites) {
            kept = std::make_unique_for_overwrite<unsigned char[]>(size_);
            std::memcpy(kept.get(), row_, size_);
        }
        sink_.begin_sheet();
        sheet_open_ = true;
        rows_ = 0;
        if constexpr (Sink::kWrites) {
            row_ = sink_.reserve(capacity_);
            std::memcpy(row_, kept.get(), size_);
        }
    }

    // Only ever between rows, with the row begun still empty.
    void end_sheet() {
        if (!sheet_open_) return;
        sink_.end_sheet();
        sheet_open_ = false;
        if constexpr (Sink::kWrites) {
            row_ = sink_.reserve(capacity_);
            row_[0] = '(';
        }
    }

    // The next row is made in the output's own buffer, where it stays
    // when it ends.
    void clear_row() {
        if constexpr (Sink::kWrites) {
            row_ = sink_.reserve(capacity_);
            row_[0] = '(';
        }
        size_ = 1;
        count_ = 0;
        cut_size_ = 1;
        cut_count_ = 0;
        line_before_ = 0;
    }

    const std::uint32_t full_;    // characters that fill a row
    const std::uint32_t cut_at_;  // characters that leave room for the mark
    const std::uint32_t text_rows_;
    const PlainRules rules_;
    Sink& sink_;
    std::size_t capacity_ = 0;      // the most bytes of a row, with room for the copy's stores
    unsigned char* row_ = nullptr;  // in the output's buffer, until it is committed
    std::size_t size_ = 0;          // bytes of the row's string so far
    std::uint32_t count_ = 0;       // its characters
    std::size_t cut_size_ = 0;      // the bytes and characters up to the cut
    std::uint32_t cut_count_ = 0;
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
