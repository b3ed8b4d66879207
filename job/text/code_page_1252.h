#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// Past the last code point that prints: the minus sign, U+2212.
constexpr std::size_t kCodePage1252Points = 0x2213;

namespace code_page_1252_detail {
struct Extra {
    char32_t code_point;
    unsigned char byte;
};

// The characters that code page 1252 puts at 0x80 to 0x9F.
inline constexpr std::array<Extra, 27> kExtras = {{
    {0x0152, 0x8C}, {0x0153, 0x9C}, {0x0160, 0x8A}, {0x0161, 0x9A}, {0x0178, 0x9F}, {0x017D, 0x8E},
    {0x017E, 0x9E}, {0x0192, 0x83}, {0x02C6, 0x88}, {0x02DC, 0x98}, {0x2013, 0x96}, {0x2014, 0x97},
    {0x2018, 0x91}, {0x2019, 0x92}, {0x201A, 0x82}, {0x201C, 0x93}, {0x201D, 0x94}, {0x201E, 0x84},
    {0x2020, 0x86}, {0x2021, 0x87}, {0x2022, 0x95}, {0x2026, 0x85}, {0x2030, 0x89}, {0x2039, 0x8B},
    {0x203A, 0x9B}, {0x20AC, 0x80}, {0x2122, 0x99},
}};

// One byte for each code point below kCodePage1252Points: ASCII and 0xA0 to 0xFF
// as themselves, the extras, and the look-alikes: hyphens, the figure
// dash and the minus as "-", the typographic spaces as a blank.
constexpr std::array<unsigned char, kCodePage1252Points> make_code_page_1252_table() {
    std::array<unsigned char, kCodePage1252Points> table{};
    for (std::size_t cp = 0x20; cp < 0x7F; ++cp) table[cp] = static_cast<unsigned char>(cp);
    for (std::size_t cp = 0xA0; cp <= 0xFF; ++cp) table[cp] = static_cast<unsigned char>(cp);
    for (const Extra& extra : kExtras) table[extra.code_point] = extra.byte;
    for (const char32_t hyphen : {U'\u2010', U'\u2011', U'\u2012', U'\u2212'}) table[hyphen] = '-';
    for (std::size_t space = 0x2000; space <= 0x200A; ++space) table[space] = ' ';
    table[0x202F] = ' ';
    return table;
}

}  // namespace code_page_1252_detail
using code_page_1252_detail::make_code_page_1252_table;

// The byte for each code point below kCodePage1252Points, 0 for none.
extern const std::array<unsigned char, kCodePage1252Points> kCodePage1252Bytes;

// The byte of Windows code page 1252 that prints `code_point`, or the
// ASCII byte of its plain look-alike (a hyphen or a blank); 0 when it has
// neither. Controls (below 0x20, 0x7F to 0x9F) have none. Inline, since
// the body loop asks once for every character of UTF-8 text.
inline unsigned char code_page_1252_byte(char32_t code_point) {
    return code_point < kCodePage1252Points ? kCodePage1252Bytes[code_point] : 0;
}

// Combining marks are U+0300 to U+036F.
constexpr char32_t kFirstCombiningMark = 0x0300;
constexpr char32_t kCombiningMarks = 0x70;

constexpr bool is_combining_mark(char32_t code_point) {
    return code_point - kFirstCombiningMark < kCombiningMarks;
}

// The byte of code page 1252 for the ASCII letter `letter` with the
// combining mark `mark` on it (e and U+0301: 0xE9, é); 0 when the code
// page has no such letter.
unsigned char composed_1252_byte(unsigned char letter, char32_t mark);
