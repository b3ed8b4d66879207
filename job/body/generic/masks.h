// The masks of a chunk, written once over the instruction set's `Chunk`
// and `Marks` (job/body/<set>/chunk.h); included inside each kernel's
// namespace after them.

// One bit per byte of a chunk, bit i for byte i.
struct Masks {
    std::uint64_t special;  // needs work: below 0x20, above 0x7F, a backslash or parenthesis
    std::uint64_t lf;
    std::uint64_t pair;  // a CR whose next byte, the one after the chunk too, is an LF
};

// The bytes that the body's table has texts for that are not themselves:
// below 0x20, from 0x80, a backslash or a parenthesis.
inline Marks special_marks(const Chunk& v) {
    // As signed bytes, 0x80 to 0xFF are negative: one comparison finds the
    // control bytes and the high bytes at once. '(' is 0x28 and ')' 0x29:
    // with the low bit set, both are ')'.
    return v.signed_below(0x20) | v.equal('\\') | v.with_low_bit().equal(')');
}

// Reads the chunk at `bytes` and the byte after it.
inline Masks chunk_masks(const unsigned char* bytes) {
    const Chunk v = Chunk::load(bytes);
    const Chunk next = Chunk::load(bytes + 1);
    return {special_marks(v).bits(), v.equal('\n').bits(),
            (v.equal('\r') & next.equal('\n')).bits()};
}

// The kernel's entry for the structured job's layout: the bytes of the
// chunk at `bytes`, and none after it, that are not plain (is_plain_byte,
// job/text/character_text.h), 0x7F with them, the backslashes and
// parentheses apart.
SpecialBytes special_bits(const unsigned char* bytes) {
    const Chunk v = Chunk::load(bytes);
    return {(v.signed_below(0x20) | v.equal(0x7F)).bits(),
            (v.equal('\\') | v.with_low_bit().equal(')')).bits()};
}

// UTF-8 text: the lead bytes of a chunk (0xC0 and above), the
// continuation bytes that they call for, which the fast loop takes with
// their sequence, and the bytes before a lead byte of a combining mark
// (0xCC and 0xCD), which may be a letter that the mark composes with.
struct Utf8Masks {
    std::uint64_t called = 0;
    std::uint64_t leads = 0;
    std::uint64_t before_mark = 0;
};

// As signed bytes, the leads from 0xC0, 0xE0 and 0xF0 lie above -65, -33
// and -17, and the other high bytes are the continuation bytes.
inline Utf8Masks utf8_masks(const unsigned char* bytes) {
    const Chunk v = Chunk::load(bytes);
    // Most chunks of most text have no high byte: one test for all.
    if (!v.any_high()) {
        const bool mark_next = (bytes[64] | 1) == 0xCD;
        return {0, 0, std::uint64_t{mark_next} << 63};
    }
    const std::uint64_t high = v.signed_below(0).bits();
    const std::uint64_t two = high & v.signed_above(-65).bits();
    const std::uint64_t three = high & v.signed_above(-33).bits();
    const std::uint64_t four = high & v.signed_above(-17).bits();
    const std::uint64_t continuation = high & ~two;
    const std::uint64_t before_mark = Chunk::load(bytes + 1).with_low_bit().equal(0xCD).bits();
    return {(two << 1 | three << 2 | four << 3) & continuation, two, before_mark};
}
