#pragma once

#include <cstdint>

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
