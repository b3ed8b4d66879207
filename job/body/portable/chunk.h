// The portable chunk: 64 bytes compared one at a time, each comparison a
// mask with bit i for byte i. Included by portable/kernel.cpp only.

// A mark for each byte of a chunk that a comparison found.
struct Marks {
    std::uint64_t value;

    Marks operator|(Marks other) const { return {value | other.value}; }
    Marks operator&(Marks other) const { return {value & other.value}; }
    std::uint64_t bits() const { return value; }
};

struct Chunk {
    unsigned char bytes[64];

    static Chunk load(const unsigned char* from) {
        Chunk chunk;
        std::memcpy(chunk.bytes, from, sizeof chunk.bytes);
        return chunk;
    }
    template <typename Test>
    Marks where(Test test) const {
        std::uint64_t marks = 0;
        for (std::size_t i = 0; i < sizeof bytes; ++i) marks |= std::uint64_t{test(bytes[i])} << i;
        return {marks};
    }
    Marks equal(unsigned char c) const {
        return where([c](unsigned char b) { return b == c; });
    }
    // The bytes taken as signed: 0x80 to 0xFF lie below 0.
    Marks signed_below(signed char c) const {
        return where([c](unsigned char b) { return static_cast<signed char>(b) < c; });
    }
    Marks signed_above(signed char c) const {
        return where([c](unsigned char b) { return static_cast<signed char>(b) > c; });
    }
    Chunk with_low_bit() const {
        Chunk chunk;
        for (std::size_t i = 0; i < sizeof bytes; ++i)
            chunk.bytes[i] = static_cast<unsigned char>(bytes[i] | 1);
        return chunk;
    }
    bool any_high() const {
        unsigned char any = 0;
        for (const unsigned char b : bytes) any |= b;
        return (any & 0x80) != 0;
    }
};

inline void copy_chunk(unsigned char* to, const unsigned char* from) {
    std::memcpy(to, from, 64);
}
