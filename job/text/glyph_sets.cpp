/*
 * Works out, at compile time, which font set and code print each code point below kGlyphPoints and
 * which bytes put that code into a string, and answers by search what the tables don't hold.
 * make_glyphs chooses the set and code, make_glyph_texts spells every pair of set and code, and
 * make_point_texts joins the two into one lookup per code point. Signs past the table, column
 * width and letter composition are searched for in small constant lists. composed_letter gives a
 * code point, not a glyph, so its result still needs a glyph lookup. All the data is constant, so
 * the functions can be called in any order.
 */
#include "job/text/glyph_sets.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr unsigned kLatinSet = 1;
constexpr unsigned kGreekSet = 2;
constexpr unsigned kCyrillicSet = 3;
constexpr unsigned kDrawnSet = 4;

// The code must stay below 256, or its high bits would run into the set number. Set 1 with code
// 0x80 gives 0x180.
constexpr Glyph glyph(unsigned set, std::size_t code) {
    return static_cast<Glyph>(set << 8 | code);
}

// The signs after the boxes, from 0x83 on, in the prolog's order.
constexpr std::array<char32_t, 22> kSigns = {
    0x2190, 0x2191, 0x2192, 0x2193, 0x2194, 0x21D2, 0x2264, 0x2265, 0x2260, 0x2248, 0x221E,
    0x221A, 0x2211, 0x222B, 0x2202, 0x2206, 0x220F, 0x27E8, 0x27E9, 0x2713, 0x2717, 0x2116,
};

// Code page 1252 first, then each block where the sets put it. The prolog
// has no glyph for the three code points that Greek leaves unassigned.
constexpr std::array<Glyph, kGlyphPoints> make_glyphs() {
    std::array<Glyph, kGlyphPoints> glyphs{};
    // Zero would not do for "none": it reads as set 0, code 0. Whatever the steps below leave
    // alone, such as the control characters, stays kNoGlyph.
    glyphs.fill(kNoGlyph);
    // U+0100 to U+017F fill codes 0x80 to 0xFF of the set completely.
    for (std::size_t cp = 0x100; cp < 0x180; ++cp) glyphs[cp] = glyph(kLatinSet, cp - 0x80);
    // The upper half is full by now, so these four letters take codes 1 to 4, below printable
    // ASCII: U+0218 becomes code 1.
    for (std::size_t cp = 0x218; cp < 0x21C; ++cp) glyphs[cp] = glyph(kLatinSet, cp - 0x217);
    for (std::size_t cp = 0x384; cp < 0x3CF; ++cp) glyphs[cp] = glyph(kGreekSet, cp - 0x304);
    for (const std::size_t none : {std::size_t{0x38B}, std::size_t{0x38D}, std::size_t{0x3A2}})
        glyphs[none] = kNoGlyph;
    // U+0400 to U+045F take 0x80 to 0xDF, so the two letters from further on follow at 0xE0 and
    // 0xE1.
    for (std::size_t cp = 0x400; cp < 0x460; ++cp) glyphs[cp] = glyph(kCyrillicSet, cp - 0x380);
    glyphs[0x490] = glyph(kCyrillicSet, 0xE0);
    glyphs[0x491] = glyph(kCyrillicSet, 0xE1);
    for (std::size_t cp = 0x2500; cp < 0x2580; ++cp) glyphs[cp] = glyph(kDrawnSet, cp - 0x2480);
    // The 128 box-drawing characters use up the codes from 0x80, so the 32 block elements take 0
    // to 0x1F, exactly the room below printable ASCII.
    for (std::size_t cp = 0x2580; cp < 0x25A0; ++cp) glyphs[cp] = glyph(kDrawnSet, cp - 0x2580);
    // The index counts every sign, also those too high for this table, so that a sign's code is
    // the same here and in glyph_of.
    for (std::size_t i = 0; i < kSigns.size(); ++i)
        if (kSigns[i] < kGlyphPoints) glyphs[kSigns[i]] = glyph(kSignSet, 0x83 + i);
    // This step comes last so that set 0 wins wherever two sets have a character. U+0152 was given
    // set 1, code 0xD2 above and ends as set 0, code 0x8C.
    const auto code_page = make_code_page_1252_table();
    for (std::size_t cp = 1; cp < code_page.size(); ++cp)
        if (code_page[cp] != 0) glyphs[cp] = glyph(0, code_page[cp]);
    return glyphs;
}

constexpr std::array<CharacterText, kGlyphSetCodes> make_glyph_texts() {
    std::array<CharacterText, kGlyphSetCodes> texts{};
    for (unsigned code = 0; code < 256; ++code)
        texts[code] = string_text(static_cast<unsigned char>(code));
    // Codes below 0x20 are real glyphs in these sets, and string_text would turn them into "*".
    // Code 1 of set 1 has to become "\001". The index, set times 256 plus code, equals the Glyph
    // value, so a glyph indexes the table directly.
    for (unsigned set = 1; set < kGlyphSets; ++set)
        for (unsigned code = 0; code < 256; ++code)
            texts[std::size_t{set} * 256 + code] =
                in_any_set(static_cast<Glyph>(code)) ? string_text(static_cast<unsigned char>(code))
                                                     : octal_text(code);
    return texts;
}

constexpr std::array<CharacterText, kGlyphPoints> make_point_texts(
    const std::array<Glyph, kGlyphPoints>& glyphs,
    const std::array<CharacterText, kGlyphSetCodes>& texts) {
    std::array<CharacterText, kGlyphPoints> points{};
    for (std::size_t cp = 0; cp < kGlyphPoints; ++cp) {
        const Glyph found = glyphs[cp];
        // The test must come before the lookup: kNoGlyph is 1792, past the 1536 entries of
        // `texts`.
        points[cp] = found == kNoGlyph ? CharacterText{{'*'}, 1} : texts[found];
        // The shared texts all carry set 0, so the real set is filled in here. For kNoGlyph it is
        // 7, which tells a missing character from a real asterisk in set 0.
        points[cp].set = static_cast<unsigned char>(set_of(found));
    }
    return points;
}

// Both ends belong to the range. The ranges in kWide must stay in ascending order without overlap,
// since is_wide does a binary search on `first`.
struct Range {
    char32_t first;
    // Read through the element before upper_bound's, which cppcheck does not follow.
    // cppcheck-suppress unusedStructMember
    char32_t last;
};

// East Asian Wide and Fullwidth, with the unassigned code points between
// two such ranges taken in.
constexpr Range kWide[] = {
    {0x01100, 0x0115F}, {0x0231A, 0x0231B}, {0x02329, 0x0232A}, {0x023E9, 0x023EC},
    {0x023F0, 0x023F0}, {0x023F3, 0x023F3}, {0x025FD, 0x025FE}, {0x02614, 0x02615},
    {0x02648, 0x02653}, {0x0267F, 0x0267F}, {0x02693, 0x02693}, {0x026A1, 0x026A1},
    {0x026AA, 0x026AB}, {0x026BD, 0x026BE}, {0x026C4, 0x026C5}, {0x026CE, 0x026CE},
    {0x026D4, 0x026D4}, {0x026EA, 0x026EA}, {0x026F2, 0x026F3}, {0x026F5, 0x026F5},
    {0x026FA, 0x026FA}, {0x026FD, 0x026FD}, {0x02705, 0x02705}, {0x0270A, 0x0270B},
    {0x02728, 0x02728}, {0x0274C, 0x0274C}, {0x0274E, 0x0274E}, {0x02753, 0x02755},
    {0x02757, 0x02757}, {0x02795, 0x02797}, {0x027B0, 0x027B0}, {0x027BF, 0x027BF},
    {0x02B1B, 0x02B1C}, {0x02B50, 0x02B50}, {0x02B55, 0x02B55}, {0x02E80, 0x0303E},
    {0x03041, 0x03247}, {0x03250, 0x04DBF}, {0x04E00, 0x0A4C6}, {0x0A960, 0x0A97C},
    {0x0AC00, 0x0D7A3}, {0x0F900, 0x0FAD9}, {0x0FE10, 0x0FE19}, {0x0FE30, 0x0FE6B},
    {0x0FF01, 0x0FF60}, {0x0FFE0, 0x0FFE6}, {0x16FE0, 0x1B2FB}, {0x1F004, 0x1F004},
    {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F320},
    {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA},
    {0x1F3CF, 0x1F3D3}, {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F43E},
    {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC}, {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E},
    {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596}, {0x1F5A4, 0x1F5A4},
    {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC}, {0x1F6D0, 0x1F6D2},
    {0x1F6D5, 0x1F6DF}, {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7F0},
    {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FAF6},
    {0x20000, 0x3FFFD},
};

// The letters that an ASCII letter and one combining mark make, each mark
// with its letters and their code points in the same order.
struct Composition {
    char32_t mark;
    std::string_view letters;
    // Slots after the last letter of a row are 0; the longest rows use 24 of the 26.
    std::array<char16_t, 26> letters_composed;
};

// A mark may have only one row, because the search stops at the first that matches. U+0340 and
// U+0341 are Unicode's equivalents of U+0300 and U+0301, so their rows repeat the same letters.
constexpr Composition kCompositions[] = {
    {0x0300,
     "AEIOUaeiou",
     {0x00C0, 0x00C8, 0x00CC, 0x00D2, 0x00D9, 0x00E0, 0x00E8, 0x00EC, 0x00F2, 0x00F9}},
    {0x0301, "ACEILNORSUYZaceilnorsuyz", {0x00C1, 0x0106, 0x00C9, 0x00CD, 0x0139, 0x0143,
                                          0x00D3, 0x0154, 0x015A, 0x00DA, 0x00DD, 0x0179,
                                          0x00E1, 0x0107, 0x00E9, 0x00ED, 0x013A, 0x0144,
                                          0x00F3, 0x0155, 0x015B, 0x00FA, 0x00FD, 0x017A}},
    {0x0302, "ACEGHIJOSUWYaceghijosuwy", {0x00C2, 0x0108, 0x00CA, 0x011C, 0x0124, 0x00CE,
                                          0x0134, 0x00D4, 0x015C, 0x00DB, 0x0174, 0x0176,
                                          0x00E2, 0x0109, 0x00EA, 0x011D, 0x0125, 0x00EE,
                                          0x0135, 0x00F4, 0x015D, 0x00FB, 0x0175, 0x0177}},
    {0x0303,
     "AINOUainou",
     {0x00C3, 0x0128, 0x00D1, 0x00D5, 0x0168, 0x00E3, 0x0129, 0x00F1, 0x00F5, 0x0169}},
    {0x0304,
     "AEIOUaeiou",
     {0x0100, 0x0112, 0x012A, 0x014C, 0x016A, 0x0101, 0x0113, 0x012B, 0x014D, 0x016B}},
    {0x0306,
     "AEGIOUaegiou",
     {0x0102, 0x0114, 0x011E, 0x012C, 0x014E, 0x016C, 0x0103, 0x0115, 0x011F, 0x012D, 0x014F,
      0x016D}},
    {0x0307, "CEGIZcegz", {0x010A, 0x0116, 0x0120, 0x0130, 0x017B, 0x010B, 0x0117, 0x0121, 0x017C}},
    {0x0308,
     "AEIOUYaeiouy",
     {0x00C4, 0x00CB, 0x00CF, 0x00D6, 0x00DC, 0x0178, 0x00E4, 0x00EB, 0x00EF, 0x00F6, 0x00FC,
      0x00FF}},
    {0x030A, "AUau", {0x00C5, 0x016E, 0x00E5, 0x016F}},
    {0x030B, "OUou", {0x0150, 0x0170, 0x0151, 0x0171}},
    {0x030C,
     "CDELNRSTZcdelnrstz",
     {0x010C, 0x010E, 0x011A, 0x013D, 0x0147, 0x0158, 0x0160, 0x0164, 0x017D, 0x010D, 0x010F,
      0x011B, 0x013E, 0x0148, 0x0159, 0x0161, 0x0165, 0x017E}},
    {0x0326, "STst", {0x0218, 0x021A, 0x0219, 0x021B}},
    {0x0327,
     "CGKLNRSTcgklnrst",
     {0x00C7, 0x0122, 0x0136, 0x013B, 0x0145, 0x0156, 0x015E, 0x0162, 0x00E7, 0x0123, 0x0137,
      0x013C, 0x0146, 0x0157, 0x015F, 0x0163}},
    {0x0328, "AEIUaeiu", {0x0104, 0x0118, 0x012E, 0x0172, 0x0105, 0x0119, 0x012F, 0x0173}},
    {0x0340,
     "AEIOUaeiou",
     {0x00C0, 0x00C8, 0x00CC, 0x00D2, 0x00D9, 0x00E0, 0x00E8, 0x00EC, 0x00F2, 0x00F9}},
    {0x0341, "ACEILNORSUYZaceilnorsuyz", {0x00C1, 0x0106, 0x00C9, 0x00CD, 0x0139, 0x0143,
                                          0x00D3, 0x0154, 0x015A, 0x00DA, 0x00DD, 0x0179,
                                          0x00E1, 0x0107, 0x00E9, 0x00ED, 0x013A, 0x0144,
                                          0x00F3, 0x0155, 0x015B, 0x00FA, 0x00FD, 0x017A}},
};

}  // namespace

// The header's extern declarations give these constexpr tables external linkage; without them each
// would be private to this file.
constexpr std::array<Glyph, kGlyphPoints> kGlyphs = make_glyphs();
constexpr std::array<CharacterText, kGlyphSetCodes> kGlyphTexts = make_glyph_texts();
// Both arguments must be constant expressions defined above this line.
constexpr std::array<CharacterText, kGlyphPoints> kPointTexts =
    make_point_texts(kGlyphs, kGlyphTexts);

Glyph glyph_of(char32_t code_point) {
    if (code_point < kGlyphPoints) return kGlyphs[code_point];
    // Only signs from kGlyphPoints up can match here, as the table has answered for the rest.
    // U+2713 is at index 19, so it gets code 0x96 of the sign set.
    const auto* sign = std::find(kSigns.begin(), kSigns.end(), code_point);
    if (sign != kSigns.end())
        return glyph(kSignSet, 0x83 + static_cast<std::size_t>(sign - kSigns.begin()));
    return kNoGlyph;
}

bool is_wide(char32_t code_point) {
    // Finds the first range that starts after the code point; only the range before it can hold
    // the code point. For U+2615 that is 0x2614 to 0x2615, so it is wide; U+2616 reaches the same
    // range but lies past its end.
    const auto* after = std::upper_bound(std::begin(kWide), std::end(kWide), code_point,
                                         [](char32_t cp, const Range& r) { return cp < r.first; });
    // Below U+1100 there is no earlier range, and the first test keeps after[-1] from reading
    // before the array.
    return after != std::begin(kWide) && code_point <= after[-1].last;
}

char32_t composed_letter(unsigned char letter, char32_t mark) {
    for (const Composition& composition : kCompositions) {
        if (composition.mark != mark) continue;
        const std::size_t at = composition.letters.find(static_cast<char>(letter));
        // The position in `letters` picks the result: "e" with U+0301 is at 14, which holds
        // 0x00E9. A known mark on a letter outside its row gives 0, just as an unknown mark does.
        return at == std::string_view::npos ? 0 : composition.letters_composed[at];
    }
    return 0;
}
