#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// How a character goes into a PostScript string of the job, for every
// writer of the job: the body loop, the structured job's rows and its
// header. The job stays 7-bit: every code from 0x80 is an octal escape.

// What one code becomes in a string, and with UTF-8 text the font set
// that the string must be in (job/text/glyph_sets.h).
struct alignas(8) CharacterText {  // 8 bytes, so that the index is a shift
    unsigned char bytes[4];
    unsigned char size;
    unsigned char set = 0;
};

// The octal escape of `code`: "\351".
constexpr CharacterText octal_text(unsigned code) {
    return {{'\\', static_cast<unsigned char>('0' + (code >> 6 & 3)),
             static_cast<unsigned char>('0' + (code >> 3 & 7)),
             static_cast<unsigned char>('0' + (code & 7))},
            4};
}

// A code of the family's own font in a string: printable ASCII (0x7F too)
// as itself, a backslash or parenthesis after a backslash, from 0x80 the
// octal escape. A code below 0x20 never reaches a string; it is a "*".
constexpr CharacterText string_text(unsigned char code) {
    if (code < 0x20) return {{'*'}, 1};
    if (code == '\\' || code == '(' || code == ')') return {{'\\', code}, 2};
    if (code < 0x80) return {{code}, 1};
    return octal_text(code);
}

// Whether a byte of the text may go into a string as it is, one character
// that prints alike in every font set: every other byte needs the rules.
// 0x7F is no such byte: the sets lack it. The kernels find the others 64
// at a time (special_bits, job/body/generic/masks.h).
constexpr bool is_plain_byte(unsigned char c) {
    return c >= 0x20 && c < 0x7F && c != '\\' && c != '(' && c != ')';
}

// Bit i for byte i of 64 bytes of the text: those that need the character
// rule (none is_plain_byte, nor a backslash or parenthesis), and the
// backslashes and parentheses, which go into a string with the plain
// bytes around them.
struct SpecialBytes {
    std::uint64_t ruled;
    std::uint64_t escaped;
};

// What a byte that cannot print becomes: a control byte, and a byte from
// 0x80 of text that is not UTF-8.
constexpr unsigned char kStar = '*';

// The byte-order mark, which prints nothing as the text's first character.
constexpr char32_t kByteOrderMark = 0xFEFF;
constexpr unsigned char kByteOrderMarkBytes[3] = {0xEF, 0xBB, 0xBF};

// Blanks for the widest tab (10), readable 32 on from any of them.
constexpr unsigned char kBlanks[48] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                       ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                       ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                       ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// Between two strings of one printed line where the font set changes: the
// string begun ends, and the next goes on in set `set`. Its LF leaves the
// writer as CR LF, as every LF of the job.
inline std::string set_change_text(unsigned set) {
    return ")show\nU" + std::to_string(set) + "(";
}
