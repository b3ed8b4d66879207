// The font sets of UTF-8 text: where each block of characters goes, which
// characters take two columns, and which letters a mark composes to.
#include "job/text/glyph_sets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct Placed {
    char32_t code_point;
    unsigned set;
    unsigned code;
};

// The first and last of each block, the code page's letters inside Latin
// Extended-A, and the signs; the prolog's encodings hold the same places.
TEST(GlyphSets, EachBlockAtItsPlace) {
    const Placed table[] = {
        {U'A', 0, 'A'},       {U'\u00E9', 0, 0xE9}, {U'\u20AC', 0, 0x80}, {U'\u2212', 0, '-'},
        {U'\u0100', 1, 0x80}, {U'\u0142', 1, 0xC2}, {U'\u017F', 1, 0xFF}, {U'\u0152', 0, 0x8C},
        {U'\u0161', 0, 0x9A}, {U'\u0178', 0, 0x9F}, {U'\u0218', 1, 0x01}, {U'\u021B', 1, 0x04},
        {U'\u0384', 2, 0x80}, {U'\u0391', 2, 0x8D}, {U'\u03C9', 2, 0xC5}, {U'\u03CE', 2, 0xCA},
        {U'\u0400', 3, 0x80}, {U'\u0410', 3, 0x90}, {U'\u044F', 3, 0xCF}, {U'\u045F', 3, 0xDF},
        {U'\u0490', 3, 0xE0}, {U'\u0491', 3, 0xE1}, {U'\u2500', 4, 0x80}, {U'\u257F', 4, 0xFF},
        {U'\u2580', 4, 0x00}, {U'\u259F', 4, 0x1F}, {U'\u2190', 5, 0x83}, {U'\u2116', 5, 0x98},
        {U'\u27E8', 5, 0x94}, {U'\u27E9', 5, 0x95}, {U'\u2713', 5, 0x96}, {U'\u2717', 5, 0x97},
    };
    for (const Placed& placed : table) {
        const Glyph glyph = glyph_of(placed.code_point);
        EXPECT_EQ(placed.set, set_of(glyph))
            << std::hex << static_cast<unsigned>(placed.code_point);
        EXPECT_EQ(placed.code, glyph & 0xFFu)
            << std::hex << static_cast<unsigned>(placed.code_point);
    }
}

TEST(GlyphSets, WhatNoSetHoldsHasNoGlyph) {
    for (const char32_t none :
         {U'\u0000', U'\u0085', U'\u0300', U'\u038B', U'\u038D', U'\u03A2', U'\u03CF', U'\u0460',
          U'\u0492', U'\u25A0', U'\u0905', U'\u6F22', U'\uFEFF', U'\U0001F600'})
        EXPECT_EQ(kNoGlyph, glyph_of(none)) << std::hex << static_cast<unsigned>(none);
}

// The text of a glyph: ASCII as itself in every set, the rest an escape.
TEST(GlyphSets, TextsOfCodesInEachSet) {
    EXPECT_EQ("a", std::string(reinterpret_cast<const char*>(kGlyphTexts[3 * 256 + 'a'].bytes),
                               kGlyphTexts[3 * 256 + 'a'].size));
    const CharacterText& low = kGlyphTexts[4 * 256 + 0];
    EXPECT_EQ("\\000", std::string(reinterpret_cast<const char*>(low.bytes), low.size));
    const CharacterText& high = kGlyphTexts[1 * 256 + 0xC2];
    EXPECT_EQ("\\302", std::string(reinterpret_cast<const char*>(high.bytes), high.size));
    // The body loop's table by code point agrees with the one by glyph.
    for (char32_t cp = 1; cp < kGlyphPoints; ++cp) {
        const Glyph glyph = kGlyphs[cp];
        ASSERT_EQ(set_of(glyph), kPointTexts[cp].set) << std::hex << static_cast<unsigned>(cp);
        if (glyph != kNoGlyph) {
            ASSERT_EQ(0, std::memcmp(kGlyphTexts[glyph].bytes, kPointTexts[cp].bytes, 4));
        }
    }
}

TEST(GlyphSets, WideCharactersTakeTwoColumns) {
    for (const char32_t wide : {U'\u1100', U'\u3042', U'\u6F22', U'\uAC00', U'\uFF21',
                                U'\U0001F600', U'\U00020000', U'\U0003FFFD'})
        EXPECT_TRUE(is_wide(wide)) << std::hex << static_cast<unsigned>(wide);
    for (const char32_t narrow : {U'a', U'\u00E9', U'\u0416', U'\u0905', U'\u2500', U'\uFF61',
                                  U'\U0001F1E6', U'\U00040000'})
        EXPECT_FALSE(is_wide(narrow)) << std::hex << static_cast<unsigned>(narrow);
}

TEST(GlyphSets, MarksComposeIntoLatin1AndLatinExtendedA) {
    struct Case {
        unsigned char letter;
        char32_t mark;
        char32_t composed;
    };
    const Case cases[] = {
        {'e', 0x301, 0xE9},  {'c', 0x30C, 0x10D}, {'S', 0x326, 0x218}, {'t', 0x326, 0x21B},
        {'o', 0x30B, 0x151}, {'z', 0x307, 0x17C}, {'a', 0x328, 0x105}, {'U', 0x30A, 0x16E},
        {'g', 0x327, 0x123}, {'q', 0x301, 0},     {'1', 0x301, 0},     {'e', 0x302, 0xEA},
        {'w', 0x302, 0x175}, {'e', 0x323, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.composed, composed_letter(c.letter, c.mark))
            << c.letter << " U+" << std::hex << static_cast<unsigned>(c.mark);
}

}  // namespace
