// The AVX2 chunk: two vectors of 32 bytes. Included by avx2/kernel.cpp
// only, inside its target.

struct Marks {
    // Each byte is 0xFF where the test held and 0 elsewhere; v[0] covers chunk bytes 0 to 31, v[1]
    // bytes 32 to 63.
    __m256i v[2];

    Marks operator|(Marks o) const {
        return {{_mm256_or_si256(v[0], o.v[0]), _mm256_or_si256(v[1], o.v[1])}};
    }
    Marks operator&(Marks o) const {
        return {{_mm256_and_si256(v[0], o.v[0]), _mm256_and_si256(v[1], o.v[1])}};
    }
    std::uint64_t bits() const {
        const auto part = [](__m256i m) {
            // The mask comes back as a signed int; without the 32-bit unsigned step, a mark on
            // byte 31 would spread over bits 32 to 63.
            return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(m)));
        };
        return part(v[0]) | part(v[1]) << 32;
    }
};

struct Chunk {
    __m256i v[2];

    // Needs 64 readable bytes at `from`, at any alignment.
    static Chunk load(const unsigned char* from) {
        const auto* at = reinterpret_cast<const __m256i*>(from);
        return {{_mm256_loadu_si256(at), _mm256_loadu_si256(at + 1)}};
    }
    Marks equal(unsigned char c) const {
        const __m256i s = _mm256_set1_epi8(static_cast<char>(c));
        return {{_mm256_cmpeq_epi8(v[0], s), _mm256_cmpeq_epi8(v[1], s)}};
    }
    // Bytes from 0x80 count as negative, so a bound of 0x20 marks 0x1F and 0x80 alike.
    Marks signed_below(signed char c) const {
        const __m256i s = _mm256_set1_epi8(c);
        return {{_mm256_cmpgt_epi8(s, v[0]), _mm256_cmpgt_epi8(s, v[1])}};
    }
    // A negative bound also marks ASCII: -65 takes 0xC0 to 0xFF, but 0x00 to 0x7F too.
    Marks signed_above(signed char c) const {
        const __m256i s = _mm256_set1_epi8(c);
        return {{_mm256_cmpgt_epi8(v[0], s), _mm256_cmpgt_epi8(v[1], s)}};
    }
    // Makes 0x28 into 0x29, so one equal(')') finds both parentheses.
    Chunk with_low_bit() const {
        const __m256i one = _mm256_set1_epi8(1);
        return {{_mm256_or_si256(v[0], one), _mm256_or_si256(v[1], one)}};
    }
    bool any_high() const { return _mm256_movemask_epi8(_mm256_or_si256(v[0], v[1])) != 0; }
};

// Two 32-byte moves; the compiler's own copy would take four of 16.
inline void copy_chunk(unsigned char* to, const unsigned char* from) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), high);
}
