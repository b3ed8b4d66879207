/*
 * Decodes a UTF-8 sequence by counting down the continuation bytes still due and checking each
 * against a range that the lead byte may narrow.
 */
#include "job/text/utf8_decoder.h"

Utf8Step Utf8Decoder::feed(unsigned char byte) {
    if (needed_ == 0) return start(byte, 0);
    // interrupt() runs before the body of start(), so the range is back at 80 to BF when a new
    // lead byte narrows it.
    if (byte < low_ || byte > high_) return start(byte, interrupt());
    code_point_ = code_point_ << 6 | (byte & 0x3Fu);
    low_ = 0x80;
    high_ = 0xBF;
    if (--needed_ != 0) {
        ++pending_;
        return {};
    }
    pending_ = 0;
    return {0, code_point_};
}

std::uint8_t Utf8Decoder::interrupt() {
    const std::uint8_t stars = pending_;
    pending_ = needed_ = 0;
    low_ = 0x80;
    high_ = 0xBF;
    return stars;
}

// A lead byte begins a sequence; a continuation byte here, C0, C1 and F5
// to FF are ill-formed on their own.
Utf8Step Utf8Decoder::start(unsigned char byte, std::uint8_t stars) {
    if (byte >= 0xC2 && byte <= 0xDF) {
        needed_ = 1;
        code_point_ = byte & 0x1Fu;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        needed_ = 2;
        code_point_ = byte & 0x0Fu;
        // E0 9F BF would spell U+07FF, which fits in two bytes.
        if (byte == 0xE0) low_ = 0xA0;
        if (byte == 0xED) high_ = 0x9F;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        needed_ = 3;
        code_point_ = byte & 0x07u;
        if (byte == 0xF0) low_ = 0x90;
        if (byte == 0xF4) high_ = 0x8F;
    } else {
        // E2 82 FF ends with 3 stars: two bytes given up, plus this one.
        return {static_cast<std::uint8_t>(stars + 1), Utf8Step::kNone};
    }
    pending_ = 1;
    return {stars, Utf8Step::kNone};
}
