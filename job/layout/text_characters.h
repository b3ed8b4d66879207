#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "job/job_settings.h"
#include "job/text/code_page_1252.h"
#include "job/text/glyph_sets.h"
#include "job/text/tab_stops.h"
#include "job/text/utf8_decoder.h"

// The text rules of the job's body, as characters for a layout: each byte
// of the text becomes a code of the prolog's encoding, the blanks of a
// tab, a line end or a form feed. Printable ASCII (0x7F too) is itself
// and every other byte "*"; with UTF-8 text (/U) each well-formed sequence
// is its byte of code page 1252, "*" where the code page has none, and a
// combining mark after an ASCII letter of the same line makes the
// composed letter. With the font sets (`glyphs`) a character outside the
// code page is its glyph of a set instead, a hollow box where no set has
// it (two columns wide for a wide character), and so is each byte of a
// sequence that is not well-formed; ASCII stays a code of set 0. The
// layout takes:
//   add(unsigned char code), end_line(), form_feed(), and with the sets
//   add_glyph(Glyph glyph)

struct TextRules {
    std::string_view tab_fill;
    std::uint32_t tab_stop_width = 0;  // 0: a tab is tab_fill
    bool utf8 = false;
    bool glyphs = false;  // the font sets beyond the code page (only with utf8)
};

inline TextRules text_rules(const JobSettings& settings) {
    return {settings.tab_fill, static_cast<std::uint32_t>(settings.tab_stop_width), settings.utf8,
            settings.utf8};
}

template <class Layout>
concept GlyphLayout = requires(Layout& layout, Glyph glyph) {
    layout.add_glyph(glyph);
};

// Where the text stands between two spans.
struct TextState {
    Utf8Decoder decoder;
    std::uint64_t column = 0;      // characters of the line so far
    std::uint64_t text_bytes = 0;  // bytes of the text before the span
    int held_letter = -1;          // an ASCII letter that a mark may still change
    bool held_cr = false;          // the last span ended in a CR
};

namespace text_characters {

constexpr unsigned char kStar = '*';
constexpr char32_t kByteOrderMark = 0xFEFF;

constexpr bool is_ascii_letter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

template <class Layout>
void put(TextState& state, Layout& layout, unsigned char code) {
    layout.add(code);
    ++state.column;
}

template <class Layout>
void release_letter(TextState& state, Layout& layout) {
    if (state.held_letter < 0) return;
    put(state, layout, static_cast<unsigned char>(state.held_letter));
    state.held_letter = -1;
}

template <class Layout>
void put_stars(TextState& state, Layout& layout, std::size_t count) {
    if (count == 0) return;
    release_letter(state, layout);
    for (; count > 0; --count) put(state, layout, kStar);
}

template <class Layout>
void put_glyph(TextState& state, Layout& layout, Glyph glyph) {
    layout.add_glyph(glyph);
    ++state.column;
}

// The bytes of a sequence that is not well-formed: "*" each, or a box
// with the font sets.
template <class Layout>
void put_bad_bytes(const TextRules& rules, TextState& state, Layout& layout, std::size_t count) {
    if constexpr (GlyphLayout<Layout>) {
        if (rules.glyphs) {
            if (count == 0) return;
            release_letter(state, layout);
            for (; count > 0; --count) put_glyph(state, layout, kBox);
            return;
        }
    }
    put_stars(state, layout, count);
}

// A character of UTF-8 text in the font sets: a code of set 0 where the
// code page has it, as without them.
template <class Layout>
void put_set_character(TextState& state, Layout& layout, char32_t code_point) {
    if (is_combining_mark(code_point) && state.held_letter >= 0) {
        const char32_t composed =
            composed_letter(static_cast<unsigned char>(state.held_letter), code_point);
        if (composed != 0) {
            state.held_letter = -1;
            code_point = composed;
        }
    }
    release_letter(state, layout);
    const Glyph glyph = glyph_of(code_point);
    if (glyph != kNoGlyph) {
        put_glyph(state, layout, glyph);
    } else if (is_wide(code_point)) {
        put_glyph(state, layout, kWideBoxLeft);
        put_glyph(state, layout, kWideBoxRight);
    } else {
        put_glyph(state, layout, kBox);
    }
}

// A character of UTF-8 text: a letter waits for a mark that may follow.
template <class Layout>
void put_code_point(const TextRules& rules, TextState& state, Layout& layout, char32_t code_point) {
    if constexpr (GlyphLayout<Layout>) {
        if (rules.glyphs) {
            put_set_character(state, layout, code_point);
            return;
        }
    }
    if (is_combining_mark(code_point) && state.held_letter >= 0) {
        const unsigned char composed =
            composed_1252_byte(static_cast<unsigned char>(state.held_letter), code_point);
        if (composed != 0) {
            state.held_letter = -1;
            put(state, layout, composed);
            return;
        }
    }
    release_letter(state, layout);
    const unsigned char byte = code_page_1252_byte(code_point);
    put(state, layout, byte != 0 ? byte : kStar);
}

template <class Layout>
void put_tab(const TextRules& rules, TextState& state, Layout& layout) {
    release_letter(state, layout);
    const std::size_t blanks = rules.tab_stop_width != 0
                                   ? blanks_to_tab_stop(state.column, rules.tab_stop_width)
                                   : rules.tab_fill.size();
    for (std::size_t i = 0; i < blanks; ++i) put(state, layout, ' ');
}

// An ASCII byte, or any byte of text that is not UTF-8.
template <class Layout>
void put_byte(const TextRules& rules, TextState& state, Layout& layout, unsigned char c) {
    switch (c) {
        case '\n':
            release_letter(state, layout);
            layout.end_line();
            state.column = 0;
            return;
        case '\f':
            release_letter(state, layout);
            layout.form_feed();
            state.column = 0;
            return;
        case '\t':
            put_tab(rules, state, layout);
            return;
        default:
            break;
    }
    if (c < 0x20 || c > 0x7F) {
        put_stars(state, layout, 1);
    } else if (rules.utf8 && is_ascii_letter(c)) {
        release_letter(state, layout);
        state.held_letter = c;
    } else {
        release_letter(state, layout);
        put(state, layout, c);
    }
}

// A byte from 0x80 of UTF-8 text, `offset` bytes into the text: a byte-order
// mark that the text begins with prints nothing.
template <class Layout>
void put_utf8_byte(const TextRules& rules, TextState& state, Layout& layout, unsigned char c,
                   std::uint64_t offset) {
    const Utf8Step step = state.decoder.feed(c);
    put_bad_bytes(rules, state, layout, step.stars);
    if (step.code_point == Utf8Step::kNone) return;
    if (step.code_point == kByteOrderMark && offset == 2) return;
    put_code_point(rules, state, layout, step.code_point);
}

// One ASCII byte of the text.
template <class Layout>
void put_ascii(const TextRules& rules, TextState& state, Layout& layout, unsigned char c) {
    // An ASCII byte ends a sequence left open.
    if (rules.utf8 && state.decoder.pending() != 0)
        put_bad_bytes(rules, state, layout, state.decoder.interrupt());
    put_byte(rules, state, layout, c);
}

}  // namespace text_characters

// Turns `bytes` into characters for `layout`; a CR LF stands for one LF,
// and a CR that ends the span waits for the next.
template <class Layout>
void convert_text(const TextRules& rules, TextState& state, Layout& layout,
                  std::span<const unsigned char> bytes) {
    using namespace text_characters;
    if (bytes.empty()) return;
    if (state.held_cr && bytes.front() != '\n') put_ascii(rules, state, layout, '\r');
    const std::size_t size = bytes.size();
    state.held_cr = bytes.back() == '\r';
    if (state.held_cr) bytes = bytes.first(size - 1);
    const unsigned char* const begin = bytes.data();
    const unsigned char* const end = begin + bytes.size();
    for (const unsigned char* at = begin; at != end; ++at) {
        const unsigned char c = *at;
        if (c == '\r' && at + 1 != end && at[1] == '\n') continue;
        if (!rules.utf8) {
            put_byte(rules, state, layout, c);
        } else if (c >= 0x80) {
            put_utf8_byte(rules, state, layout, c,
                          state.text_bytes + static_cast<std::uint64_t>(at - begin));
        } else {
            put_ascii(rules, state, layout, c);
        }
    }
    state.text_bytes += size;
}

// After the last span: a sequence that the end cut, one "*" a byte, and
// the letter still waiting.
template <class Layout>
void finish_text(const TextRules& rules, TextState& state, Layout& layout) {
    using namespace text_characters;
    if (state.held_cr) put_ascii(rules, state, layout, '\r');
    state.held_cr = false;
    put_bad_bytes(rules, state, layout, state.decoder.interrupt());
    release_letter(state, layout);
}
