#include "job/text/code_page_1252.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace {

struct Extra {
    char32_t code_point;
    unsigned char byte;
};

// The characters that code page 1252 puts at 0x80 to 0x9F.
constexpr std::array<Extra, 27> kExtras = {{
    {0x0152, 0x8C}, {0x0153, 0x9C}, {0x0160, 0x8A}, {0x0161, 0x9A}, {0x0178, 0x9F}, {0x017D, 0x8E},
    {0x017E, 0x9E}, {0x0192, 0x83}, {0x02C6, 0x88}, {0x02DC, 0x98}, {0x2013, 0x96}, {0x2014, 0x97},
    {0x2018, 0x91}, {0x2019, 0x92}, {0x201A, 0x82}, {0x201C, 0x93}, {0x201D, 0x94}, {0x201E, 0x84},
    {0x2020, 0x86}, {0x2021, 0x87}, {0x2022, 0x95}, {0x2026, 0x85}, {0x2030, 0x89}, {0x2039, 0x8B},
    {0x203A, 0x9B}, {0x20AC, 0x80}, {0x2122, 0x99},
}};

// One byte for each code point below kCodePage1252Points: ASCII and 0xA0 to 0xFF
// as themselves, the extras, and the look-alikes: hyphens, the figure
// dash and the minus as "-", the typographic spaces as a blank.
constexpr std::array<unsigned char, kCodePage1252Points> make_table() {
    std::array<unsigned char, kCodePage1252Points> table{};
    for (std::size_t cp = 0x20; cp < 0x7F; ++cp) table[cp] = static_cast<unsigned char>(cp);
    for (std::size_t cp = 0xA0; cp <= 0xFF; ++cp) table[cp] = static_cast<unsigned char>(cp);
    for (const Extra& extra : kExtras) table[extra.code_point] = extra.byte;
    for (const char32_t hyphen : {U'\u2010', U'\u2011', U'\u2012', U'\u2212'}) table[hyphen] = '-';
    for (std::size_t space = 0x2000; space <= 0x200A; ++space) table[space] = ' ';
    table[0x202F] = ' ';
    return table;
}

// The letters of code page 1252 that are an ASCII letter and one mark,
// each mark with its letters and their bytes in the same order.
struct Composition {
    char32_t mark;
    std::string_view letters;
    std::string_view bytes;
};

constexpr std::array<Composition, 8> kCompositions = {{
    {0x0300, "AEIOUaeiou", "\xC0\xC8\xCC\xD2\xD9\xE0\xE8\xEC\xF2\xF9"},
    {0x0301, "AEIOUYaeiouy", "\xC1\xC9\xCD\xD3\xDA\xDD\xE1\xE9\xED\xF3\xFA\xFD"},
    {0x0302, "AEIOUaeiou", "\xC2\xCA\xCE\xD4\xDB\xE2\xEA\xEE\xF4\xFB"},
    {0x0303, "ANOano", "\xC3\xD1\xD5\xE3\xF1\xF5"},
    {0x0308, "AEIOUYaeiouy", "\xC4\xCB\xCF\xD6\xDC\x9F\xE4\xEB\xEF\xF6\xFC\xFF"},
    {0x030A, "Aa", "\xC5\xE5"},
    {0x030C, "SZsz", "\x8A\x8E\x9A\x9E"},
    {0x0327, "Cc", "\xC7\xE7"},
}};

}  // namespace

constexpr std::array<unsigned char, kCodePage1252Points> kCodePage1252Bytes = make_table();

unsigned char composed_1252_byte(unsigned char letter, char32_t mark) {
    for (const Composition& composition : kCompositions) {
        if (composition.mark != mark) continue;
        const std::size_t at = composition.letters.find(static_cast<char>(letter));
        return at == std::string_view::npos ? 0 : static_cast<unsigned char>(composition.bytes[at]);
    }
    return 0;
}
