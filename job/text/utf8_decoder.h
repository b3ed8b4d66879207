#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// What one byte of UTF-8 completes: first `stars` bytes that turned out
// not to be well-formed, each to be printed as one "*", then a character
// when `code_point` is not kNone.
struct Utf8Step {
    static constexpr char32_t kNone = 0xFFFFFFFF;
    std::uint8_t stars = 0;
    char32_t code_point = kNone;
};

// Decodes UTF-8 one byte at a time, with the sequence begun so far kept
// across calls, so that a character may straddle two blocks. Only bytes
// 0x80 to 0xFF are fed: an ASCII byte stands for itself, and one that
// arrives inside a sequence ends it (`interrupt`). A byte that cannot
// continue the sequence begun makes that sequence's bytes ill-formed, and
// is then read afresh: nothing after a bad byte is lost.
class Utf8Decoder {
   public:
    Utf8Step feed(unsigned char byte);
    // Bytes of a sequence begun and not yet complete.
    std::uint8_t pending() const { return pending_; }
    // Gives up the sequence begun (an ASCII byte or the end of the text
    // follows): returns its bytes, each one "*".
    std::uint8_t interrupt();

   private:
    Utf8Step start(unsigned char byte, std::uint8_t stars);

    char32_t code_point_ = 0;
    std::uint8_t pending_ = 0;  // bytes taken into code_point_
    std::uint8_t needed_ = 0;   // continuation bytes still to come
    // The range of the next continuation byte; narrower than 0x80 to 0xBF
    // after E0, ED, F0 and F4, which rules out overlong forms, surrogates
    // and code points above U+10FFFF.
    unsigned char low_ = 0x80;
    unsigned char high_ = 0xBF;
};

// The well-formed sequence that begins at `at`: its length, with its
// character in `code_point`; 0 when the bytes there are not one. Reads
// four bytes, whatever the length: the caller keeps them readable and
// feeds the decoder near the end of its bytes. Mixed text takes both
// lengths at random, so the lengths are told apart without jumps.
inline std::size_t whole_utf8_sequence(const unsigned char* at, char32_t& code_point) {
    const std::uint32_t lead = at[0];
    const std::uint32_t b1 = at[1];
    const std::uint32_t b2 = at[2];
    const std::uint32_t b3 = at[3];
    const bool tail1 = (b1 & 0xC0u) == 0x80u;
    const bool tail2 = (b2 & 0xC0u) == 0x80u;
    const bool tail3 = (b3 & 0xC0u) == 0x80u;
    const std::uint32_t cp2 = (lead & 0x1Fu) << 6 | (b1 & 0x3Fu);
    const std::uint32_t cp3 = (lead & 0x0Fu) << 12 | (b1 & 0x3Fu) << 6 | (b2 & 0x3Fu);
    const std::uint32_t cp4 =
        (lead & 0x07u) << 18 | (b1 & 0x3Fu) << 12 | (b2 & 0x3Fu) << 6 | (b3 & 0x3Fu);
    // Overlong forms, surrogates and code points past U+10FFFF are out.
    const bool ok2 = lead >= 0xC2 && lead <= 0xDF && tail1;
    const bool ok3 =
        (lead & 0xF0u) == 0xE0u && tail1 && tail2 && cp3 >= 0x800 && (cp3 < 0xD800 || cp3 > 0xDFFF);
    const bool ok4 = lead >= 0xF0 && lead <= 0xF4 && tail1 && tail2 && tail3 && cp4 >= 0x10000 &&
                     cp4 <= 0x10FFFF;
    code_point = ok2 ? cp2 : ok3 ? cp3 : cp4;
    return ok2 ? 2 : ok3 ? 3 : ok4 ? 4 : 0;
}

// How the fast loop reads a sequence from its lead byte: the tails as a
// mask and the bits they must have in the 32 bits read from the lead on
// (little-endian), the lead's bits of the code point, placed as those of
// a three-byte sequence, and the shift that makes them a two-byte one.
// Only the leads whose tails any continuation bytes may follow have a
// length: E0 and ED (overlong forms, surrogates), the four-byte leads and
// the bytes that lead nothing have 0, and go through whole_utf8_sequence.
// So do CC and CD, the leads of the combining marks U+0300 to U+036F,
// which the caller treats apart, on its rare path.
struct ShortSequence {
    std::uint32_t tail_mask = 0xFFFFFFFF;  // never matches: a lead byte is not 0
    std::uint32_t tail_bits = 0;
    std::uint32_t lead_bits = 0;
    std::uint8_t shift = 0;
    std::uint8_t length = 0;
};

constexpr std::array<ShortSequence, 256> make_short_sequences() {
    std::array<ShortSequence, 256> leads{};
    for (std::uint32_t lead = 0xC2; lead <= 0xDF; ++lead)
        if (lead != 0xCC && lead != 0xCD)
            leads[lead] = {0xC000, 0x8000, (lead & 0x1Fu) << 12, 6, 2};
    for (std::uint32_t lead = 0xE1; lead <= 0xEF; ++lead)
        if (lead != 0xED) leads[lead] = {0xC0C000, 0x808000, (lead & 0x0Fu) << 12, 0, 3};
    return leads;
}
inline constexpr std::array<ShortSequence, 256> kShortSequences = make_short_sequences();

// The four bytes from `at` as one number, the first in the low byte.
inline std::uint32_t little_endian_word(const unsigned char* at) {
    std::uint32_t word = 0;
    std::memcpy(&word, at, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap32(word);
    return word;
}

// The two- and three-byte sequences that most UTF-8 text is made of, read
// from `word` (little_endian_word of the lead byte) without a jump on
// their length, which comes at random: 0 for anything else, which the
// caller then reads with whole_utf8_sequence.
inline std::size_t short_utf8_sequence(std::uint32_t word, char32_t& code_point) {
    const ShortSequence& lead = kShortSequences[word & 0xFFu];
    if ((word & lead.tail_mask) != lead.tail_bits) return 0;
    code_point = (lead.lead_bits | (word >> 2 & 0xFC0u) | (word >> 16 & 0x3Fu)) >> lead.shift;
    return lead.length;
}
