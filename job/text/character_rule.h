#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "job/text/character_text.h"
#include "job/text/code_page_1252.h"
#include "job/text/glyph_sets.h"
#include "job/text/tab_stops.h"
#include "job/text/utf8_decoder.h"

// What each byte of the text becomes, as characters for a layout of rows:
// printable ASCII is itself (a code of the family's own font), a tab the
// blanks to its stop, an LF a line end, a form feed a page end, a CR
// before an LF nothing, every other byte below 0x20 a "*"; 0x7F is a code
// of the family's own font. A byte from
// 0x80 of text that is not UTF-8 is a "*". With UTF-8 text (/U) each
// well-formed sequence is its glyph of the font sets, a hollow box where
// no set has it (two halves for a wide character), and each byte of a
// sequence that is not well-formed a box; a combining mark right after an
// ASCII letter makes the composed letter where a set has it, and a
// byte-order mark that the text begins with prints nothing.
//
// The layout takes:
//   add_plain(const unsigned char* bytes, std::size_t count)
//                      printable ASCII that needs no escape, each byte one
//                      character of the family's own font; the bytes stay
//                      readable 32 past the last
//   add_escaped(const unsigned char* bytes, std::size_t count, std::uint64_t escapes)
//                      the same with backslashes and parentheses among
//                      them, each one character: bit i of `escapes` for
//                      byte i (count is 64 at most)
//   add(Glyph glyph)   any other character
//   drop_last()        the last character, an ASCII letter, goes: a mark
//                      composed with it
//   end_line(), form_feed()
//
// The bytes that are not plain are found 64 at a time by `SpecialBits`,
// the body loop's masks (job/body/kernels.h): the runs between them go to
// the layout whole, and with them the backslashes and parentheses, which
// source text is full of.

struct TextRules {
    std::uint32_t tab_fill = 3;        // blanks of a tab
    std::uint32_t tab_stop_width = 0;  // 0: a tab is tab_fill blanks
    bool utf8 = false;
};

// Where the text stands between two spans.
struct TextState {
    Utf8Decoder decoder;
    std::uint64_t column = 0;      // characters of the line so far
    std::uint64_t text_bytes = 0;  // bytes of the text before the span
    unsigned char letter = 0;      // the last character, if an ASCII letter that a mark may change
    bool held_cr = false;          // the last span ended in a CR
};

// Bit i set for each byte i of the 64 at `chunk` that is not plain
// (is_plain_byte).
using SpecialBits = SpecialBytes (*)(const unsigned char* chunk);

namespace character_rule {

constexpr std::size_t kChunk = 64;
// The bytes past a run of plain bytes or the lead of a UTF-8 sequence that
// may be read: a layout copies runs 32 bytes at a time, so that most runs
// take one copy of a size that does not depend on them.
constexpr std::size_t kReadAhead = 32;
constexpr unsigned char kStars[kReadAhead] = {kStar};

// The bytes of the span that the rules look at: `offset` is the place of
// `begin` in the text; `end` ends the span, past which bytes may be read
// but are not the text's.
struct Piece {
    const unsigned char* begin;
    const unsigned char* end;
    std::uint64_t offset;
};

template <class Layout>
inline void add_glyph(TextState& state, Layout& layout, Glyph glyph) {
    layout.add(glyph);
    ++state.column;
}

template <class Layout>
inline void add_star(TextState& state, Layout& layout) {
    layout.add_plain(kStars, 1);
    ++state.column;
}

// Bytes that are not well-formed UTF-8: a box each.
template <class Layout>
inline void add_boxes(TextState& state, Layout& layout, std::size_t count) {
    if (count != 0) state.letter = 0;
    for (; count > 0; --count) add_glyph(state, layout, kBox);
}

// Printable ASCII, with the backslashes and parentheses that `escapes`
// marks.
template <class Layout>
inline void add_plain_run(TextState& state, Layout& layout, const unsigned char* bytes,
                          std::size_t count, std::uint64_t escapes) {
    // An ASCII byte ends a sequence left open.
    if (state.decoder.pending() != 0) [[unlikely]]
        add_boxes(state, layout, state.decoder.interrupt());
    layout.add_escaped(bytes, count, escapes);
    state.column += count;
    const unsigned char last = bytes[count - 1];
    state.letter = is_ascii_letter(last) ? last : 0;
}

// A character of UTF-8 text. A combining mark after an ASCII letter takes
// its place as the composed letter where a set has one.
template <class Layout>
inline void add_character(TextState& state, Layout& layout, char32_t code_point) {
    if (is_combining_mark(code_point) && state.letter != 0) [[unlikely]] {
        const char32_t composed = composed_letter(state.letter, code_point);
        if (composed != 0) {
            layout.drop_last();
            --state.column;
            code_point = composed;
        }
    }
    state.letter = 0;
    const Glyph glyph = code_point < kGlyphPoints ? kGlyphs[code_point] : kNoGlyph;
    if (glyph != kNoGlyph) [[likely]] {
        add_glyph(state, layout, glyph);
        return;
    }
    Glyph glyphs[2];
    const unsigned count = glyphs_of(code_point, glyphs);
    for (unsigned i = 0; i < count; ++i) add_glyph(state, layout, glyphs[i]);
}

// A byte from 0x80 of UTF-8 text at `at`: a whole well-formed sequence
// where four bytes are left, else the byte through the decoder, which
// keeps a sequence that the span's end cuts. Returns the bytes taken.
template <class Layout>
inline std::size_t add_utf8(TextState& state, Layout& layout, const Piece& piece,
                            const unsigned char* at) {
    char32_t code_point = 0;
    std::size_t length = 0;
    if (state.decoder.pending() == 0 && piece.end - at >= 4) [[likely]] {
        length = short_utf8_sequence(little_endian_word(at), code_point);
        if (length == 0) length = whole_utf8_sequence(at, code_point);
    }
    if (length != 0) [[likely]] {
        // The byte-order mark at the start of the text is never here:
        // `convert_text` takes it, or the decoder when the first span cuts it.
        add_character(state, layout, code_point);
        // A word of a script outside ASCII is a run of sequences: they are
        // taken here, without a search for the next.
        const unsigned char* next = at + length;
        while (piece.end - next >= 4 && *next >= 0xC0) {
            const std::size_t more = short_utf8_sequence(little_endian_word(next), code_point);
            if (more == 0) break;
            add_character(state, layout, code_point);
            next += more;
        }
        return static_cast<std::size_t>(next - at);
    }
    const Utf8Step step = state.decoder.feed(*at);
    add_boxes(state, layout, step.stars);
    if (step.code_point == Utf8Step::kNone) return 1;
    const std::uint64_t offset = piece.offset + static_cast<std::uint64_t>(at - piece.begin);
    if (step.code_point != kByteOrderMark || offset != 2)
        add_character(state, layout, step.code_point);
    return 1;
}

// The byte at `at`, which is not plain, with the bytes of its character.
// Returns the bytes taken.
template <class Layout>
inline std::size_t add_special(const TextRules& rules, TextState& state, Layout& layout,
                               const Piece& piece, const unsigned char* at) {
    const unsigned char c = *at;
    if (c >= 0x80) {
        if (rules.utf8) return add_utf8(state, layout, piece, at);
        add_star(state, layout);
        return 1;
    }
    // An ASCII byte ends a sequence left open.
    if (state.decoder.pending() != 0) [[unlikely]]
        add_boxes(state, layout, state.decoder.interrupt());
    state.letter = 0;
    switch (c) {
        case '\n':
            layout.end_line();
            state.column = 0;
            return 1;
        case '\f':
            layout.form_feed();
            state.column = 0;
            return 1;
        case '\t': {
            const std::size_t blanks = rules.tab_stop_width != 0
                                           ? blanks_to_tab_stop(state.column, rules.tab_stop_width)
                                           : rules.tab_fill;
            layout.add_plain(kBlanks, blanks);
            state.column += blanks;
            return 1;
        }
        case '\r':
            if (at + 1 != piece.end && at[1] == '\n') return 1;  // the LF ends the line
            add_star(state, layout);
            return 1;
        case '\\':
        case '(':
        case ')':
        case 0x7F:
            add_glyph(state, layout, c);
            return 1;
        default:
            add_star(state, layout);
            return 1;
    }
}

// The `count` bytes (64 at most) at `at`, whose bytes that need the rule
// are the bits of `bits`, and the backslashes and parentheses those of
// `escapes`. Returns where the bytes taken end: at + count, or past it
// where a sequence reaches on.
template <class Layout>
inline const unsigned char* add_chunk(const TextRules& rules, TextState& state, Layout& layout,
                                      const Piece& piece, const unsigned char* at,
                                      std::size_t count, std::uint64_t bits,
                                      std::uint64_t escapes) {
    const unsigned char* done = at;  // the bytes before it are taken
    while (bits != 0) {
        const auto place = static_cast<unsigned>(__builtin_ctzll(bits));
        const unsigned char* const special = at + place;
        if (special != done)
            add_plain_run(state, layout, done, static_cast<std::size_t>(special - done),
                          (escapes & ((std::uint64_t{1} << place) - 1)) >> (done - at));
        done = special + add_special(rules, state, layout, piece, special);
        // The bits of the bytes taken go, a sequence's own with them.
        const auto taken = static_cast<std::size_t>(done - at);
        bits = taken < kChunk ? bits & ~std::uint64_t{0} << taken : 0;
    }
    const unsigned char* const end = at + count;
    if (done < end) {
        add_plain_run(state, layout, done, static_cast<std::size_t>(end - done),
                      escapes >> (done - at));
        done = end;
    }
    return done;
}

}  // namespace character_rule

// Turns `bytes` into characters for `layout`; a CR LF stands for one LF,
// and a CR that ends the span waits for the next.
template <class Layout>
void convert_text(const TextRules& rules, TextState& state, Layout& layout,
                  std::span<const unsigned char> bytes, SpecialBits special_bits) {
    using namespace character_rule;
    if (bytes.empty()) return;
    const std::uint64_t offset = state.text_bytes;
    state.text_bytes += bytes.size();
    if (state.held_cr && bytes.front() != '\n') {
        state.held_cr = false;
        static constexpr unsigned char kCr[kReadAhead] = {'\r'};
        add_special(rules, state, layout, {kCr, kCr + 1, offset}, kCr);
    }
    state.held_cr = bytes.back() == '\r';
    if (state.held_cr) bytes = bytes.first(bytes.size() - 1);
    const unsigned char* at = bytes.data();
    const unsigned char* const end = at + bytes.size();
    if (rules.utf8 && offset == 0 && bytes.size() >= 3 &&
        std::memcmp(at, kByteOrderMarkBytes, 3) == 0)
        at += 3;
    const Piece piece{bytes.data(), end, offset};
    // Whole chunks while a sequence at the chunk's end can be read whole.
    while (static_cast<std::size_t>(end - at) >= kChunk + kReadAhead) {
        const SpecialBytes bits = special_bits(at);
        at = add_chunk(rules, state, layout, piece, at, kChunk, bits.ruled, bits.escaped);
    }
    // The last bytes, in a copy with room after them.
    alignas(16) unsigned char last[2 * kChunk + kReadAhead] = {};
    const auto left = static_cast<std::size_t>(end - at);
    if (left == 0) return;
    std::memcpy(last, at, left);
    const Piece last_piece{last, last + left,
                           offset + static_cast<std::uint64_t>(at - bytes.data())};
    const unsigned char* from = last;
    while (from < last + left) {
        const auto count =
            std::min<std::size_t>(kChunk, static_cast<std::size_t>(last + left - from));
        const std::uint64_t within =
            count == kChunk ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
        const SpecialBytes bits = special_bits(from);
        from = add_chunk(rules, state, layout, last_piece, from, count, bits.ruled & within,
                         bits.escaped & within);
    }
}

// After the last span: a CR held back is a lone CR, and the bytes of a
// sequence that the end cut are a box each.
template <class Layout>
void finish_text(TextState& state, Layout& layout) {
    using namespace character_rule;
    if (state.held_cr) {
        state.held_cr = false;
        add_star(state, layout);
    }
    add_boxes(state, layout, state.decoder.interrupt());
}
