#pragma once

#include <array>
#include <cstddef>

// Past the last code point that prints: the minus sign, U+2212.
constexpr std::size_t kCodePage1252Points = 0x2213;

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
