/*
 * Maps a code point to its code page 1252 byte in steps: ranges where the two are equal, then a
 * sorted table of the exceptions, then plain look-alikes. 0 means no match at each step, which
 * works because no match yields byte 0.
 */
#include "job/code_page_1252.h"

#include <algorithm>
#include <array>

namespace {

struct Extra {
    char32_t code_point;
    unsigned char byte;
};

// The characters that code page 1252 puts at 0x80 to 0x9F, in order of
// their code points.
constexpr std::array<Extra, 27> kExtras = {{
    {0x0152, 0x8C}, {0x0153, 0x9C}, {0x0160, 0x8A}, {0x0161, 0x9A}, {0x0178, 0x9F}, {0x017D, 0x8E},
    {0x017E, 0x9E}, {0x0192, 0x83}, {0x02C6, 0x88}, {0x02DC, 0x98}, {0x2013, 0x96}, {0x2014, 0x97},
    {0x2018, 0x91}, {0x2019, 0x92}, {0x201A, 0x82}, {0x201C, 0x93}, {0x201D, 0x94}, {0x201E, 0x84},
    {0x2020, 0x86}, {0x2021, 0x87}, {0x2022, 0x95}, {0x2026, 0x85}, {0x2030, 0x89}, {0x2039, 0x8B},
    {0x203A, 0x9B}, {0x20AC, 0x80}, {0x2122, 0x99},
}};

unsigned char extra_byte(char32_t code_point) {
    // The binary search needs kExtras sorted by code point; a new entry must keep that order.
    const auto* const found = std::lower_bound(
        kExtras.begin(), kExtras.end(), code_point,
        [](const Extra& extra, char32_t wanted) { return extra.code_point < wanted; });
    // The search stops at the first entry not below the wanted one, so equality must be checked:
    // 0x2015 stops at 0x2018 and gives 0.
    return found != kExtras.end() && found->code_point == code_point ? found->byte : 0;
}

// Hyphens, the figure dash and the minus print as "-", the typographic
// spaces as a blank.
unsigned char look_alike(char32_t code_point) {
    switch (code_point) {
        case 0x2010:
        case 0x2011:
        case 0x2012:
        case 0x2212:
            return '-';
        case 0x202F:
            return ' ';
        default:
            return code_point >= 0x2000 && code_point <= 0x200A ? ' ' : 0;
    }
}

}  // namespace

unsigned char code_page_1252_byte(char32_t code_point) {
    if (code_point >= 0x20 && code_point < 0x7F) return static_cast<unsigned char>(code_point);
    if (code_point >= 0xA0 && code_point <= 0xFF) return static_cast<unsigned char>(code_point);
    // The bounds are the lowest table entry and the highest look-alike, the minus; widen them with
    // either set. Controls end here too.
    if (code_point < 0x0152 || code_point > 0x2212) return 0;
    if (const unsigned char byte = extra_byte(code_point)) return byte;
    return look_alike(code_point);
}
