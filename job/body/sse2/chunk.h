// The SSE2 chunk, which every x86-64 has: four vectors of 16 bytes.
// Included by sse2/kernel.cpp only.

struct Marks {
    __m128i v[4];

    Marks operator|(Marks o) const {
        return {{_mm_or_si128(v[0], o.v[0]), _mm_or_si128(v[1], o.v[1]), _mm_or_si128(v[2], o.v[2]),
                 _mm_or_si128(v[3], o.v[3])}};
    }
    Marks operator&(Marks o) const {
        return {{_mm_and_si128(v[0], o.v[0]), _mm_and_si128(v[1], o.v[1]),
                 _mm_and_si128(v[2], o.v[2]), _mm_and_si128(v[3], o.v[3])}};
    }
    // A comparison leaves each byte all ones or all zeros, and movemask gathers the 16 top bits of
    // one vector. Byte 35 of the chunk is byte 3 of v[2], so it lands on bit 32 + 3.
    std::uint64_t bits() const {
        const auto part = [](__m128i m) {
            // Widened to 64 bits before the shifts, since shifting a 32-bit value by 32 or 48 is
            // undefined.
            return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(m)));
        };
        return part(v[0]) | part(v[1]) << 16 | part(v[2]) << 32 | part(v[3]) << 48;
    }
};

struct Chunk {
    __m128i v[4];

    static Chunk load(const unsigned char* from) {
        // Unaligned loads, because the masks also load from `bytes + 1`.
        const auto* at = reinterpret_cast<const __m128i*>(from);
        return {{_mm_loadu_si128(at), _mm_loadu_si128(at + 1), _mm_loadu_si128(at + 2),
                 _mm_loadu_si128(at + 3)}};
    }
    Marks equal(unsigned char c) const {
        const __m128i s = _mm_set1_epi8(static_cast<char>(c));
        return {{_mm_cmpeq_epi8(v[0], s), _mm_cmpeq_epi8(v[1], s), _mm_cmpeq_epi8(v[2], s),
                 _mm_cmpeq_epi8(v[3], s)}};
    }
    // SSE2 compares bytes as signed, which is the order wanted here: 0x80 counts as -128 and lies
    // below 0x20.
    Marks signed_below(signed char c) const {
        const __m128i s = _mm_set1_epi8(c);
        return {{_mm_cmplt_epi8(v[0], s), _mm_cmplt_epi8(v[1], s), _mm_cmplt_epi8(v[2], s),
                 _mm_cmplt_epi8(v[3], s)}};
    }
    // Strictly above: -65 leaves out 0xBF and takes in 0xC0, which is -64.
    Marks signed_above(signed char c) const {
        const __m128i s = _mm_set1_epi8(c);
        return {{_mm_cmpgt_epi8(v[0], s), _mm_cmpgt_epi8(v[1], s), _mm_cmpgt_epi8(v[2], s),
                 _mm_cmpgt_epi8(v[3], s)}};
    }
    Chunk with_low_bit() const {
        const __m128i one = _mm_set1_epi8(1);
        return {{_mm_or_si128(v[0], one), _mm_or_si128(v[1], one), _mm_or_si128(v[2], one),
                 _mm_or_si128(v[3], one)}};
    }
    bool any_high() const {
        // A top bit set in any of the 64 bytes survives the OR, so a single movemask answers for
        // the whole chunk.
        const __m128i any = _mm_or_si128(_mm_or_si128(v[0], v[1]), _mm_or_si128(v[2], v[3]));
        return _mm_movemask_epi8(any) != 0;
    }
};

inline void copy_chunk(unsigned char* to, const unsigned char* from) {
    std::memcpy(to, from, 64);
}
