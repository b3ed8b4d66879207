#include "job/text/code_page_1252.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace {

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

constexpr std::array<unsigned char, kCodePage1252Points> kCodePage1252Bytes =
    make_code_page_1252_table();

unsigned char composed_1252_byte(unsigned char letter, char32_t mark) {
    for (const Composition& composition : kCompositions) {
        if (composition.mark != mark) continue;
        const std::size_t at = composition.letters.find(static_cast<char>(letter));
        return at == std::string_view::npos ? 0 : static_cast<unsigned char>(composition.bytes[at]);
    }
    return 0;
}
