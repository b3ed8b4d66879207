#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "job/text/terminal_style.h"

// The escape sequences of text written for a terminal (ECMA-48), read one
// byte at a time so that a sequence may be cut anywhere between two spans.
//
// After an ESC:
//   "[" params (0x30-0x3F) intermediates (0x20-0x2F) final (0x40-0x7E):
//        a control sequence; final "m" sets the attributes (SGR), final
//        "K" erases to the end of the row, every other final (cursor moves,
//        modes) prints nothing;
//   "]", "P", "X", "^", "_" ... BEL or ESC "\": a string (OSC: titles,
//        hyperlinks; DCS, SOS, PM, APC), which prints nothing; its bytes
//        may be anything from 0x20 but 0x7F, UTF-8 included;
//   intermediates (0x20-0x2F) then a final (0x30-0x7E): a character set's
//        choice such as ESC "(" "B", which prints nothing;
//   a final 0x30-0x7E alone (ESC "7", ESC "=", ...): prints nothing.
// Any other byte where the sequence goes on (a control byte, 0x7F, a byte
// from 0x80 outside a string), or more than kHeld bytes, breaks it: the ESC
// prints as "*" and the bytes after it are read again as text, the byte
// that broke it among them. So nothing the text holds is lost without a mark.
class TerminalDecoder {
   public:
    // The longest sequence held, ESC included; a longer OSC (a URL past
    // this) is text.
    static constexpr std::size_t kHeld = 256;

    enum class Step : unsigned char {
        more,      // the byte belongs to the sequence, which goes on
        done,      // the byte ends the sequence, which prints nothing
        sgr,       // the byte ends an SGR sequence: apply_sgr
        erase,     // the byte ends ESC [ K
        broken,    // the byte is no part of the sequence, which breaks
        restarts,  // an ESC inside a string that no "\" follows: the
                   // string breaks before that ESC, which begins a sequence
                   // again, with this byte fed to it
    };

    bool pending() const { return state_ != State::idle; }
    // A string held, and after it an ESC that no byte has followed yet.
    bool escape_after_string() const { return state_ == State::string_escape; }

    // An ESC begins a sequence.
    void begin() {
        state_ = State::escape;
        held_[0] = 0x1B;
        size_ = 1;
    }

    Step feed(unsigned char c) {
        if (size_ == kHeld) return Step::broken;
        switch (state_) {
            case State::escape:
                if (c == '[') return hold(c, State::csi);
                if (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_')
                    return hold(c, State::string);
                if (c >= 0x20 && c <= 0x2F) return hold(c, State::intermediate);
                if (c >= 0x30 && c <= 0x7E) return end(Step::done);
                return Step::broken;
            case State::csi:
                if (c >= 0x20 && c <= 0x3F) return hold(c, State::csi);
                if (c >= 0x40 && c <= 0x7E) {
                    held_[size_++] = c;
                    return end(control_step(c, params(), params_size()));
                }
                return Step::broken;
            case State::intermediate:
                if (c >= 0x20 && c <= 0x2F) return hold(c, State::intermediate);
                if (c >= 0x30 && c <= 0x7E) return end(Step::done);
                return Step::broken;
            case State::string:
                if (c == 0x07) return end(Step::done);
                if (c == 0x1B) {
                    state_ = State::string_escape;
                    return Step::more;
                }
                if (c >= 0x20 && c != 0x7F) return hold(c, State::string);
                return Step::broken;
            case State::string_escape:
                if (c == '\\') return end(Step::done);
                return Step::restarts;
            case State::idle:
                break;
        }
        return Step::broken;
    }

    // The bytes held after the ESC, which a broken sequence gives back as
    // text; `forget` ends the sequence.
    const unsigned char* held_text() const { return held_ + 1; }
    std::size_t held_text_size() const { return size_ - 1; }
    void forget() {
        state_ = State::idle;
        size_ = 0;
    }

    // The parameter bytes of the control sequence just ended: those
    // between "ESC [" and its final byte.
    const unsigned char* params() const { return held_ + 2; }
    std::size_t params_size() const { return size_ - 3; }

    // What a control sequence with the final byte `final` after the
    // parameter bytes `params` does: SGR, ESC [ K and ESC [ 0 K (to the end
    // of the row), or nothing that prints.
    static Step control_step(unsigned char final, const unsigned char* params, std::size_t size) {
        if (final == 'm') return Step::sgr;
        if (final == 'K' && (size == 0 || (size == 1 && params[0] == '0'))) return Step::erase;
        return Step::done;
    }

    // The attributes of the parameters `params` of an SGR sequence (the
    // bytes between "ESC [" and "m").
    static void apply_sgr(const unsigned char* params, std::size_t size, TerminalStyle& style);

   private:
    enum class State : unsigned char { idle, escape, csi, intermediate, string, string_escape };

    Step hold(unsigned char c, State next) {
        held_[size_++] = c;
        state_ = next;
        return Step::more;
    }
    Step end(Step step) {
        state_ = State::idle;
        return step;
    }

    unsigned char held_[kHeld] = {};
    std::size_t size_ = 0;
    State state_ = State::idle;
};

namespace terminal_sgr {

// The numbers of an SGR sequence: each a value (an empty one 0) and
// whether a ":" rather than a ";" came before it (a sub-parameter).
struct Parameter {
    std::uint32_t value;
    bool sub;
};

// A colour given as 38/48 (or 58) and what follows, from parameter `at`
// (the 38); returns the parameters it took, the 38 with them.
inline std::size_t extended_colour(const Parameter* p, std::size_t count, std::size_t at,
                                   TerminalColour& colour) {
    std::size_t end = at + 1;
    if (end < count && p[end].sub) {  // 38:5:n, 38:2:r:g:b, 38:2::r:g:b
        while (end < count && p[end].sub) ++end;
        const std::size_t n = end - at;
        if (n >= 3 && p[at + 1].value == 5)
            colour = TerminalColour::of(TerminalColour::kPalette, p[at + 2].value & 0xFF);
        if (n >= 5 && p[at + 1].value == 2) {
            const Parameter* rgb = p + end - 3;
            colour = TerminalColour::of(TerminalColour::kRgb, (rgb[0].value & 0xFF) << 16 |
                                                                  (rgb[1].value & 0xFF) << 8 |
                                                                  (rgb[2].value & 0xFF));
        }
        return n;
    }
    if (end < count && p[end].value == 5) {
        if (end + 1 < count)
            colour = TerminalColour::of(TerminalColour::kPalette, p[end + 1].value & 0xFF);
        return 3;
    }
    if (end < count && p[end].value == 2) {
        if (end + 3 < count)
            colour = TerminalColour::of(TerminalColour::kRgb, (p[end + 1].value & 0xFF) << 16 |
                                                                  (p[end + 2].value & 0xFF) << 8 |
                                                                  (p[end + 3].value & 0xFF));
        return 5;
    }
    return 1;
}

inline void apply(const Parameter* p, std::size_t count, TerminalStyle& s) {
    using T = TerminalStyle;
    for (std::size_t i = 0; i < count;) {
        const std::uint32_t v = p[i].value;
        std::size_t taken = 1;
        if (v == 0)
            s = T{};
        else if (v == 1)
            s.set_flags(s.flags() | T::kBold);
        else if (v == 2)
            s.set_flags(s.flags() | T::kFaint);
        else if (v == 3)
            s.set_flags(s.flags() | T::kItalic);
        else if (v == 4)
            s.set_flags(s.flags() | T::kUnderline);
        else if (v == 7)
            s.set_flags(s.flags() | T::kReverse);
        else if (v == 9)
            s.set_flags(s.flags() | T::kStrike);
        else if (v == 22)
            s.set_flags(s.flags() & ~(T::kBold | T::kFaint));
        else if (v == 23)
            s.set_flags(s.flags() & ~T::kItalic);
        else if (v == 24)
            s.set_flags(s.flags() & ~T::kUnderline);
        else if (v == 27)
            s.set_flags(s.flags() & ~T::kReverse);
        else if (v == 29)
            s.set_flags(s.flags() & ~T::kStrike);
        else if (v >= 30 && v <= 37)
            s.set_fg(TerminalColour::of(TerminalColour::kPalette, v - 30));
        else if (v >= 90 && v <= 97)
            s.set_fg(TerminalColour::of(TerminalColour::kPalette, v - 90 + 8));
        else if (v == 39)
            s.set_fg({});
        else if (v >= 40 && v <= 47)
            s.set_bg(TerminalColour::of(TerminalColour::kPalette, v - 40));
        else if (v >= 100 && v <= 107)
            s.set_bg(TerminalColour::of(TerminalColour::kPalette, v - 100 + 8));
        else if (v == 49)
            s.set_bg({});
        else if (v == 38) {
            TerminalColour colour = s.fg();
            taken = extended_colour(p, count, i, colour);
            s.set_fg(colour);
        } else if (v == 48) {
            TerminalColour colour = s.bg();
            taken = extended_colour(p, count, i, colour);
            s.set_bg(colour);
        } else if (v == 58) {  // underline colour: taken and left alone
            TerminalColour unused;
            taken = extended_colour(p, count, i, unused);
        }
        // Sub-parameters of anything else (4:3, a curly underline) go with it.
        while (i + taken < count && p[i + taken].sub && v != 38 && v != 48 && v != 58) ++taken;
        i += taken;
    }
}

}  // namespace terminal_sgr

inline void TerminalDecoder::apply_sgr(const unsigned char* params, std::size_t size,
                                       TerminalStyle& style) {
    // At most one number for each two bytes; a longer sequence is held by
    // no decoder, but a span may hold it whole: its numbers past the room
    // are left.
    terminal_sgr::Parameter parameters[kHeld / 2 + 1];
    std::size_t count = 0;
    std::uint32_t value = 0;
    bool sub = false;
    for (std::size_t i = 0; i < size; ++i) {
        if (count == kHeld / 2) break;
        const unsigned char c = params[i];
        if (c >= '0' && c <= '9') {
            value = value > 0xFFFFFF ? value : value * 10 + (c - '0');
        } else if (c == ';' || c == ':') {
            parameters[count++] = {value, sub};
            value = 0;
            sub = c == ':';
        } else {
            return;  // a private sequence (ESC [ ? ... m, ESC [ > ... m) sets no attribute
        }
    }
    parameters[count++] = {value, sub};
    terminal_sgr::apply(parameters, count, style);
}

// How many of the eight bytes of `word` (the first in the low byte) are,
// from the first on, parameter bytes of a control sequence (0x30-0x3F).
constexpr std::size_t parameter_bytes(std::uint64_t word) {
    constexpr std::uint64_t kEach = 0x0101010101010101u;
    // A byte's high half is 0 here where it is a parameter byte; each
    // other byte gets bit 4 set.
    const std::uint64_t high = (word ^ 0x30 * kEach) & 0xF0 * kEach;
    const std::uint64_t other = ((high >> 4) + 0x0F * kEach) & 0x10 * kEach;
    return other == 0 ? 8 : static_cast<std::size_t>(__builtin_ctzll(other)) / 8;
}

// The 16 bytes from `at` as two words, the first byte in the low byte of
// the first.
inline void read_words(const unsigned char* at, std::uint64_t (&words)[2]) {
    std::memcpy(words, at, sizeof words);
    if constexpr (std::endian::native == std::endian::big) {
        words[0] = __builtin_bswap64(words[0]);
        words[1] = __builtin_bswap64(words[1]);
    }
}

// How many of the 16 bytes from `at` are, from the first on, parameter
// bytes of a control sequence.
inline std::size_t parameter_count(const unsigned char* at) {
    std::uint64_t words[2];
    read_words(at, words);
    const std::size_t count = parameter_bytes(words[0]);
    return count == 8 ? count + parameter_bytes(words[1]) : count;
}

// What the last SGR sequences did, by their parameter bytes and the
// attributes before them: a coloured log or a highlighted listing repeats
// a few sequences, and each is read and its print style found once.
class SgrResults {
   public:
    // The longest sequence whose result is kept: its parameter bytes.
    static constexpr std::size_t kLongest = 15;

    struct Result {
        TerminalStyle style;
        PrintStyle print;
    };

    // The sequence of the `size` (at most kLongest) parameter bytes
    // `params`, which can be read 16 bytes on, after the attributes
    // `before`.
    const Result& of(const unsigned char* params, std::size_t size, const TerminalStyle& before,
                     PrintStyles& print_styles) {
        std::uint64_t words[2];
        read_words(params, words);
        const std::uint64_t low = size >= 8 ? words[0] : first_bytes(words[0], size);
        const std::uint64_t high =
            (size > 8 ? first_bytes(words[1], size - 8) : 0) | std::uint64_t{size} << 56;
        const Key key{low, high, resets(params, size) ? 0 : before.key()};
        const std::uint64_t hash = low ^ high ^ key.before;
        if (const Result* found = results_.find(key, hash)) [[likely]]
            return *found;
        return read(key, hash, params, size, before, print_styles);
    }

   private:
    struct Key;
    // A sequence not kept: read, and its result kept.
    [[gnu::noinline]] const Result& read(const Key& key, std::uint64_t hash,
                                         const unsigned char* params, std::size_t size,
                                         const TerminalStyle& before, PrintStyles& print_styles) {
        TerminalStyle after = before;
        TerminalDecoder::apply_sgr(params, size, after);
        return results_.keep(key, hash, {after, print_styles.of(after)});
    }

    static std::uint64_t first_bytes(std::uint64_t word, std::size_t count) {
        return word & ((std::uint64_t{1} << 8 * count) - 1);
    }

    // Whether the sequence begins with a reset, so that what it does does
    // not depend on the attributes before it: it is empty, or its first
    // number is 0 ("0", "0;...") or empty (";...").
    static bool resets(const unsigned char* params, std::size_t size) {
        return size == 0 || params[0] == ';' ||
               (params[0] == '0' && (size == 1 || params[1] == ';'));
    }

    struct Key {
        std::uint64_t low;
        std::uint64_t high;  // with the count of bytes in its top byte
        std::uint64_t before;
        friend bool operator==(const Key&, const Key&) = default;
    };
    RecentResults<Key, Result, 512> results_;
};
