#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "job/text/character_text.h"
#include "job/text/code_page_1252.h"

// With UTF-8 text each character goes into the job as a code of one of six
// fonts that the prolog holds for the family in use: set 0 is the family's
// own font on code page 1252; sets 1 to 5 keep ASCII at its codes and put
// Latin Extended-A, Greek, Cyrillic, box drawing and block elements, and
// arrows, signs and the hollow boxes at the codes outside it. The job names
// the set of the strings that follow with "U<n>" between two strings.
constexpr unsigned kGlyphSets = 6;
// Codes of all the sets together, 256 a set.
constexpr std::size_t kGlyphSetCodes = std::size_t{kGlyphSets} * 256;
constexpr unsigned kSignSet = 5;

// A glyph as one number: its set times 256 plus its code. kNoGlyph, in no
// set that a string can be in, is a character that the table leaves to the
// slower rules: one past it, or none at all (a box).
using Glyph = std::uint16_t;
constexpr Glyph kNoGlyph = 7 << 8;
constexpr unsigned set_of(Glyph glyph) {
    return glyph >> 8;
}

// Printable ASCII keeps its codes, and so its glyphs, in every set.
constexpr bool in_any_set(Glyph glyph) {
    const unsigned code = glyph & 0xFFu;
    return code >= 0x20 && code < 0x7F;
}

// The hollow box that stands for a character that cannot print, and the
// two halves of the one for a character two columns wide.
constexpr Glyph kBox = kSignSet << 8 | 0x80;
constexpr Glyph kWideBoxLeft = kSignSet << 8 | 0x81;
constexpr Glyph kWideBoxRight = kSignSet << 8 | 0x82;

// The glyphs of the code points below this are in the table.
constexpr std::size_t kGlyphPoints = 0x2600;
extern const std::array<Glyph, kGlyphPoints> kGlyphs;

// How a glyph's code goes into a string: printable ASCII as in the
// family's own font (string_text), in every set; every other code as an
// octal escape.
extern const std::array<CharacterText, kGlyphSetCodes> kGlyphTexts;

// The text and set of the glyph of each code point of the table, as the
// body loop writes it; set_of(kNoGlyph) for none.
extern const std::array<CharacterText, kGlyphPoints> kPointTexts;

// The glyph of any code point: the table's, a sign past it, or kNoGlyph.
Glyph glyph_of(char32_t code_point);

// Whether the character takes two columns (East Asian Wide and Fullwidth).
bool is_wide(char32_t code_point);

// What a character prints as: its glyph, or where no set has it a hollow
// box, two halves of one for a character two columns wide. Returns how many
// glyphs it gave.
inline unsigned glyphs_of(char32_t code_point, Glyph (&glyphs)[2]) {
    glyphs[0] = glyph_of(code_point);
    if (glyphs[0] != kNoGlyph) return 1;
    if (!is_wide(code_point)) {
        glyphs[0] = kBox;
        return 1;
    }
    glyphs[0] = kWideBoxLeft;
    glyphs[1] = kWideBoxRight;
    return 2;
}

// A combining mark composes with the ASCII letter just before it.
constexpr bool is_ascii_letter(unsigned char c) {
    return static_cast<unsigned char>((c | 0x20) - 'a') < 26;
}

// The letter that the ASCII letter `letter` with the combining mark `mark`
// composes to, where a set has it (Latin-1 or Latin Extended-A); 0 if none.
char32_t composed_letter(unsigned char letter, char32_t mark);
