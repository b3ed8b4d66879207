#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

#include "job/text/character_text.h"
#include "job/text/code_page_1252.h"
#include "job/text/glyph_sets.h"
#include "job/text/tab_stops.h"
#include "job/text/terminal_decoder.h"
#include "job/text/terminal_style.h"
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
// Text read as a terminal shows it (TextRules::terminal, the structured
// job): the escape sequences of job/text/terminal_decoder.h print nothing,
// SGR sets the style of the cells that follow and ESC [ K erases to the end
// of the row; an ESC that begins no whole sequence is a "*". Overstrike as
// nroff writes it: "c BS c" is a bold c, "_ BS c" and "c BS _" an
// underlined c, any other "a BS b" both glyphs in one cell; a BS with no
// character before it on the row, or none after it, is a "*". A lone CR
// goes back to the start of the row, whose cells what follows overwrites;
// in old Mac text, whose first line end is a lone CR and whose first span
// holds no LF, a lone CR ends the line.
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
//   drop_last(Glyph)   the last character, `glyph`, goes: a mark composed
//                      with it, a character struck over
//   end_line(), form_feed()
// and for terminal text:
//   set_style(const PrintStyle&)  the style of the characters that follow
//   overlay_last(Glyph)           the next character prints over the last,
//                                 `glyph`, in its cell
//   carriage_return()             back to the start of the row
//   erase_row()                   the cells after the cursor go
//
// The bytes that are not plain are found 64 at a time by `SpecialBits`,
// the body loop's masks (job/body/kernels.h): the runs between them go to
// the layout whole, and with them the backslashes and parentheses, which
// source text is full of.

struct TextRules {
    std::uint32_t tab_fill = 3;        // blanks of a tab
    std::uint32_t tab_stop_width = 0;  // 0: a tab is tab_fill blanks
    bool utf8 = false;
    bool terminal = false;  // escape sequences, overstrike and CR as a terminal reads them
};

// Where the text stands between two spans.
struct TextState {
    Utf8Decoder decoder;
    std::uint64_t column = 0;      // characters of the line so far
    std::uint64_t text_bytes = 0;  // bytes of the text before the span
    unsigned char letter = 0;      // the last character, if an ASCII letter that a mark may change
    bool held_cr = false;          // the last span ended in a CR
    // Terminal text: the sequence begun, the attributes set, the last
    // character of the row and whether a BS follows it, and what a lone
    // CR is.
    TerminalDecoder sequence;
    TerminalStyle style;
    PrintStyles print_styles;
    SgrResults sgr_results;
    Glyph last = kNoGlyph;
    bool backspace = false;
    bool line_ends_known = false;
    bool mac = false;  // a lone CR ends the line
    // The text from a first line end that is a lone CR, held until an LF
    // or kLineEndLookahead bytes tell what it is.
    static constexpr std::size_t kLineEndLookahead = 4096;
    std::size_t lookahead_size = 0;
    std::unique_ptr<unsigned char[]> lookahead;
};

// The bytes of the 64 at `chunk` that are not plain (is_plain_byte), the
// backslashes and parentheses apart, one bit each.
using SpecialBits = SpecialBytes (*)(const unsigned char* chunk);

namespace character_rule {

constexpr std::size_t kChunk = 64;
// The bytes past a run of plain bytes or the lead of a UTF-8 sequence that
// may be read: a layout copies runs 32 bytes at a time, so that most runs
// take one copy of a size that does not depend on them.
constexpr std::size_t kReadAhead = 32;

// The bytes of the span that the rules look at: `offset` is the place of
// `begin` in the text; `end` ends the span, past which bytes may be read
// but are not the text's.
struct Piece {
    const unsigned char* begin;
    const unsigned char* end;
    std::uint64_t offset;
};

// An LF: the text's line ends.
template <class Layout>
inline void end_text_line(TextState& state, Layout& layout) {
    layout.end_line();
    state.column = 0;
    state.last = kNoGlyph;
}

// The character after "prev BS": struck over the last one.
template <class Layout>
inline void overstrike(TextState& state, Layout& layout, Glyph next) {
    state.backspace = false;
    const Glyph prev = state.last;
    const PrintStyle now = state.print_styles.of(state.style);
    PrintStyle struck = now;
    if (next == prev) {
        struck.add_flags(PrintStyle::kBold);
    } else if (prev == '_' || next == '_') {
        struck.add_flags(PrintStyle::kUnderline);
        if (next == '_') next = prev;
    } else {
        layout.overlay_last(prev);
        layout.add(next);
        state.last = next;
        return;
    }
    layout.drop_last(prev);
    layout.set_style(struck);
    layout.add(next);
    layout.set_style(now);
    state.last = next;
}

template <class Layout>
[[gnu::always_inline]] inline void add_glyph(TextState& state, Layout& layout, Glyph glyph) {
    if (state.backspace) [[unlikely]] {
        overstrike(state, layout, glyph);
        return;
    }
    layout.add(glyph);
    state.last = glyph;
    ++state.column;
}

template <class Layout>
inline void add_star(TextState& state, Layout& layout) {
    add_glyph(state, layout, kStar);
}

// Bytes that are not well-formed UTF-8: a box each.
template <class Layout>
inline void add_boxes(TextState& state, Layout& layout, std::size_t count) {
    if (count != 0) state.letter = 0;
    for (; count > 0; --count) add_glyph(state, layout, kBox);
}

// An ASCII byte, or the text's end, ends a UTF-8 sequence left open: its
// bytes are boxes.
template <class Layout>
inline void end_open_sequence(TextState& state, Layout& layout) {
    if (state.decoder.pending() != 0) [[unlikely]]
        add_boxes(state, layout, state.decoder.interrupt());
}

// Printable ASCII, with the backslashes and parentheses that `escapes`
// marks.
template <class Layout>
[[gnu::always_inline]] inline void add_plain_run(TextState& state, Layout& layout,
                                                 const unsigned char* bytes, std::size_t count,
                                                 std::uint64_t escapes) {
    end_open_sequence(state, layout);
    if (state.backspace) [[unlikely]] {
        overstrike(state, layout, bytes[0]);
        ++bytes;
        escapes >>= 1;
        if (--count == 0) {
            state.letter = 0;
            return;
        }
    }
    layout.add_escaped(bytes, count, escapes);
    state.column += count;
    const unsigned char last = bytes[count - 1];
    state.last = last;
    state.letter = is_ascii_letter(last) ? last : 0;
}

// A character of UTF-8 text. A combining mark after an ASCII letter takes
// its place as the composed letter where a set has one.
template <class Layout>
[[gnu::always_inline]] inline void add_character(TextState& state, Layout& layout,
                                                 char32_t code_point) {
    if (is_combining_mark(code_point) && state.letter != 0) [[unlikely]] {
        const char32_t composed = composed_letter(state.letter, code_point);
        if (composed != 0) {
            layout.drop_last(state.letter);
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

template <class Layout>
inline std::size_t add_special(const TextRules& rules, TextState& state, Layout& layout,
                               const Piece& piece, const unsigned char* at);

// The attributes that an SGR sequence with the `size` parameter bytes
// `params` sets: looked up where they are few (SgrResults), read where
// they are more; the layout hears of a change only. The bytes can be
// read 16 bytes on from `params`, as those of a piece or of the decoder.
template <class Layout>
inline void set_attributes(TextState& state, Layout& layout, const unsigned char* params,
                           std::size_t size) {
    const TerminalStyle before = state.style;
    if (size <= SgrResults::kLongest) [[likely]] {
        const SgrResults::Result& result =
            state.sgr_results.of(params, size, before, state.print_styles);
        state.style = result.style;
        if (!(result.style == before)) layout.set_style(result.print);
        return;
    }
    TerminalDecoder::apply_sgr(params, size, state.style);
    if (!(state.style == before)) layout.set_style(state.print_styles.of(state.style));
}

// What a control sequence that ended with `step` does, with the parameter
// bytes `params`.
template <class Layout>
inline void do_control(TextState& state, Layout& layout, TerminalDecoder::Step step,
                       const unsigned char* params, std::size_t size) {
    if (step == TerminalDecoder::Step::sgr) {
        set_attributes(state, layout, params, size);
    } else if (step == TerminalDecoder::Step::erase) {
        layout.erase_row();
    }
}

// A sequence held across spans ended: what it does.
template <class Layout>
inline void end_sequence(TextState& state, Layout& layout, TerminalDecoder::Step step) {
    do_control(state, layout, step, state.sequence.params(), state.sequence.params_size());
    state.sequence.forget();
}

// A sequence held from an earlier span breaks: its ESC is a "*" and the
// bytes after it are text again, read one at a time (they hold no control
// byte: one would have broken the sequence before it).
template <class Layout>
inline void give_back(const TextRules& rules, TextState& state, Layout& layout) {
    alignas(16) unsigned char text[TerminalDecoder::kHeld + kReadAhead] = {};
    const std::size_t size = state.sequence.held_text_size();
    std::memcpy(text, state.sequence.held_text(), size);
    state.sequence.forget();
    end_open_sequence(state, layout);  // the ESC is an ASCII byte
    add_star(state, layout);
    const Piece piece{text, text + size, state.text_bytes};
    for (const unsigned char* at = text; at < text + size;) {
        if (is_plain_byte(*at)) {
            add_plain_run(state, layout, at, 1, 0);
            ++at;
        } else {
            at += add_special(rules, state, layout, piece, at);
        }
    }
}

// A sequence held from an earlier span breaks where no byte can go on with
// it: at a CR held back, or at the text's end. An ESC after a string there
// begins a sequence that breaks at once, as any such byte would break it:
// a "*" of its own.
template <class Layout>
inline void break_sequence(const TextRules& rules, TextState& state, Layout& layout) {
    const bool escape_after = state.sequence.escape_after_string();
    give_back(rules, state, layout);
    if (!escape_after) return;
    end_open_sequence(state, layout);
    add_star(state, layout);
}

// An ESC at `at` that begins no SGR sequence of fewer than 16 parameter
// bytes whole in the piece: see add_escape.
template <class Layout>
[[gnu::noinline]] std::size_t add_other_escape(TextState& state, Layout& layout, const Piece& piece,
                                               const unsigned char* at) {
    using Step = TerminalDecoder::Step;
    // Most are control sequences of a few numbers, whole in the piece.
    if (piece.end - at > 2 && at[1] == '[') [[likely]] {
        const unsigned char* final = at + 2;
        const unsigned char* const bound =
            std::min(piece.end, at + static_cast<std::ptrdiff_t>(TerminalDecoder::kHeld));
        while (final < bound && *final >= 0x30 && *final <= 0x3F) ++final;
        if (final < bound && *final >= 0x40 && *final <= 0x7E) {
            const auto size = static_cast<std::size_t>(final - at - 2);
            do_control(state, layout, TerminalDecoder::control_step(*final, at + 2, size), at + 2,
                       size);
            return static_cast<std::size_t>(final + 1 - at);
        }
    }
    state.sequence.begin();
    for (const unsigned char* next = at + 1; next < piece.end; ++next) {
        const Step step = state.sequence.feed(*next);
        if (step == Step::more) continue;
        if (step == Step::broken || step == Step::restarts) {
            // The bytes after the ESC are read again where they stand.
            state.sequence.forget();
            add_star(state, layout);
            return 1;
        }
        end_sequence(state, layout, step);
        return static_cast<std::size_t>(next + 1 - at);
    }
    return static_cast<std::size_t>(piece.end - at);
}

// An ESC at `at`: the sequence it begins, as far as the piece holds it.
// Returns the bytes taken: the whole sequence, the ESC alone (a "*") when
// it breaks, and the rest of the piece when its end cuts the sequence,
// which the next span goes on with. Most are SGR sequences of a few
// parameter bytes, whole in the piece, which a coloured log has on every
// line. The 16 bytes after "ESC [" can be read, as the bytes past any
// piece.
template <class Layout>
[[gnu::noinline]] std::size_t add_escape(TextState& state, Layout& layout, const Piece& piece,
                                         const unsigned char* at) {
    if (piece.end - at > 2 && at[1] == '[') [[likely]] {
        const std::size_t count = parameter_count(at + 2);
        if (count < 16 && piece.end - at > static_cast<std::ptrdiff_t>(count + 2) &&
            at[count + 2] == 'm') [[likely]] {
            set_attributes(state, layout, at + 2, count);
            // A coloured log ends each line with a reset: the line end
            // after the sequence goes with it.
            if (at[count + 3] == '\n' && piece.end - at > static_cast<std::ptrdiff_t>(count + 3) &&
                !state.backspace) {
                end_text_line(state, layout);
                return count + 4;
            }
            return count + 3;
        }
    }
    return add_other_escape(state, layout, piece, at);
}

// The bytes at the start of a span that go on with a sequence that the last
// span cut. Returns the bytes taken.
template <class Layout>
inline std::size_t go_on_with_sequence(const TextRules& rules, TextState& state, Layout& layout,
                                       std::span<const unsigned char> bytes) {
    using Step = TerminalDecoder::Step;
    for (std::size_t i = 0; i < bytes.size();) {
        const Step step = state.sequence.feed(bytes[i]);
        if (step == Step::more) {
            ++i;
        } else if (step == Step::broken) {
            give_back(rules, state, layout);
            return i;
        } else if (step == Step::restarts) {
            // The string's bytes are text, and its last ESC begins anew
            // with this byte.
            give_back(rules, state, layout);
            end_open_sequence(state, layout);
            state.sequence.begin();
        } else {
            end_sequence(state, layout, step);
            return i + 1;
        }
    }
    return bytes.size();
}

// A control byte of terminal text. Returns false for one that the common
// rules take.
template <class Layout>
[[gnu::noinline]] bool add_terminal_control(TextState& state, Layout& layout, unsigned char c) {
    if (state.backspace && c != '\b') {  // a BS that no character follows
        state.backspace = false;
        add_star(state, layout);
    }
    switch (c) {
        case '\b':
            if (state.last == kNoGlyph || state.backspace) return false;
            state.backspace = true;
            return true;
        case '\r':  // a lone CR
            if (state.mac) {
                layout.end_line();
            } else {
                layout.carriage_return();
            }
            state.column = 0;
            state.last = kNoGlyph;
            return true;
        default:
            return false;
    }
}

// The byte at `at`, which is not plain, with the bytes of its character.
// Returns the bytes taken. In the loop over the chunk's bytes: a call for
// each would cost as much as the common cases themselves.
template <class Layout>
[[gnu::always_inline]] inline std::size_t add_special(const TextRules& rules, TextState& state,
                                                      Layout& layout, const Piece& piece,
                                                      const unsigned char* at) {
    const unsigned char c = *at;
    if (c >= 0x80) {
        if (rules.utf8) return add_utf8(state, layout, piece, at);
        add_star(state, layout);
        return 1;
    }
    end_open_sequence(state, layout);
    state.letter = 0;
    if (rules.terminal && c < 0x20) [[unlikely]] {
        if (c == 0x1B) return add_escape(state, layout, piece, at);
        const bool lone_cr = c == '\r' && (at + 1 == piece.end || at[1] != '\n');
        // Only a BS, a lone CR and a BS before any other control byte are
        // the terminal's; the line ends stay in the line.
        if ((c == '\b' || lone_cr || (state.backspace && c != '\r')) &&
            add_terminal_control(state, layout, c))
            return 1;
    }
    switch (c) {
        case '\n':
            end_text_line(state, layout);
            return 1;
        case '\f':
            layout.form_feed();
            state.column = 0;
            state.last = kNoGlyph;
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
[[gnu::always_inline]] inline const unsigned char* add_chunk(
    const TextRules& rules, TextState& state, Layout& layout, const Piece& piece,
    const unsigned char* at, std::size_t count, std::uint64_t bits, std::uint64_t escapes) {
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

// Terminal text: whether a lone CR is a line end, as in old Mac text, is
// settled by the first line end. An LF or a CR LF: it is not. A lone CR
// (or a CR that ends the span, which may be one): the text is held from
// there, until an LF comes (it is not) or kLineEndLookahead bytes without
// one (it is), whatever the spans' sizes. Returns whether the text is
// held, and leaves in `bytes` what the rules take now.
inline bool hold_for_line_ends(TextState& state, std::span<const unsigned char>& bytes,
                               std::span<const unsigned char>& rest) {
    constexpr std::size_t kLookahead = TextState::kLineEndLookahead;
    const unsigned char* const begin = bytes.data();
    const std::size_t size = bytes.size();
    rest = {};
    if (state.lookahead_size == 0) {
        const auto* lf = static_cast<const unsigned char*>(std::memchr(begin, '\n', size));
        const std::size_t before_lf = lf != nullptr ? static_cast<std::size_t>(lf - begin) : size;
        const auto* cr = static_cast<const unsigned char*>(std::memchr(begin, '\r', before_lf));
        if (cr == nullptr) {
            state.line_ends_known = lf != nullptr;
            return false;
        }
        if (cr + 1 != begin + size && cr[1] == '\n') {
            state.line_ends_known = true;
            return false;
        }
        // The bytes before the CR need no decision.
        const auto before = static_cast<std::size_t>(cr - begin);
        if (before != 0) {
            rest = bytes.subspan(before);
            bytes = bytes.first(before);
            return false;
        }
        if (!state.lookahead) state.lookahead = std::make_unique<unsigned char[]>(kLookahead);
    }
    const std::size_t room = kLookahead - state.lookahead_size;
    const std::size_t taken = std::min(room, size);
    std::memcpy(state.lookahead.get() + state.lookahead_size, begin, taken);
    const bool lf = std::memchr(begin, '\n', taken) != nullptr;
    state.lookahead_size += taken;
    rest = bytes.subspan(taken);
    if (!lf && state.lookahead_size < kLookahead) return true;
    state.line_ends_known = true;
    state.mac = !lf;
    return true;
}

template <class Layout>
void convert_span(const TextRules& rules, TextState& state, Layout& layout,
                  std::span<const unsigned char> bytes, SpecialBits special_bits);

// The text held for the line ends goes through the rules.
template <class Layout>
inline void release_lookahead(const TextRules& rules, TextState& state, Layout& layout,
                              SpecialBits special_bits) {
    state.line_ends_known = true;
    const std::size_t size = state.lookahead_size;
    state.lookahead_size = 0;
    convert_span(rules, state, layout, {state.lookahead.get(), size}, special_bits);
}

}  // namespace character_rule

// The span through the rules, once the line ends are known.
template <class Layout>
void character_rule::convert_span(const TextRules& rules, TextState& state, Layout& layout,
                                  std::span<const unsigned char> bytes, SpecialBits special_bits) {
    if (bytes.empty()) return;
    if (rules.terminal) [[unlikely]] {
        if (state.sequence.pending()) {
            const std::size_t taken = go_on_with_sequence(rules, state, layout, bytes);
            state.text_bytes += taken;
            bytes = bytes.subspan(taken);
            if (bytes.empty()) return;
        }
    }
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
    if (left != 0) std::memcpy(last, at, left);
    const Piece last_piece{last, last + left,
                           offset + static_cast<std::uint64_t>(at - bytes.data())};
    if (left == 0) {
        if (state.held_cr && state.sequence.pending()) [[unlikely]]
            break_sequence(rules, state, layout);
        return;
    }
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
    // A CR held back breaks a sequence that the span's end cut.
    if (state.held_cr && state.sequence.pending()) [[unlikely]]
        break_sequence(rules, state, layout);
}

// Turns `bytes` into characters for `layout`; a CR LF stands for one LF,
// and a CR that ends the span waits for the next.
template <class Layout>
void convert_text(const TextRules& rules, TextState& state, Layout& layout,
                  std::span<const unsigned char> bytes, SpecialBits special_bits) {
    using namespace character_rule;
    while (rules.terminal && !state.line_ends_known && !bytes.empty()) [[unlikely]] {
            std::span<const unsigned char> rest;
            if (hold_for_line_ends(state, bytes, rest)) {
                if (state.line_ends_known) release_lookahead(rules, state, layout, special_bits);
            } else {
                convert_span(rules, state, layout, bytes, special_bits);
            }
            bytes = rest;
        }
    convert_span(rules, state, layout, bytes, special_bits);
}

// After the last span: a CR held back is a lone CR, and the bytes of a
// sequence that the end cut are a box each.
template <class Layout>
void finish_text(const TextRules& rules, TextState& state, Layout& layout,
                 SpecialBits special_bits) {
    using namespace character_rule;
    if (state.lookahead_size != 0) {  // the text ended before an LF: Mac text
        state.mac = true;
        release_lookahead(rules, state, layout, special_bits);
    }
    if (state.sequence.pending()) break_sequence(rules, state, layout);
    if (state.held_cr) {
        state.held_cr = false;
        if (rules.terminal) {
            add_terminal_control(state, layout, '\r');
        } else {
            add_star(state, layout);
        }
    }
    end_open_sequence(state, layout);
    if (state.backspace) {
        state.backspace = false;
        add_star(state, layout);
    }
}
