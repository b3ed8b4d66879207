#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// What the body loop writes for each byte, built once a run from the
// settings; every kernel reads the same tables.

// PostScript limits a string to this many characters.
constexpr std::size_t kStringCharLimit = 65535;

// What one byte becomes, as the fast loop applies it without a branch:
// the 16 bytes of `bytes` are stored and the first `bytes[kSizeAt]` of
// them kept, and the counts (the string's characters in the low half,
// the page's lines in the high half) become (counts & keep) + add. An
// exact byte (`add & kExact`) leaves the fast loop for the exact routine,
// which knows every rule and the settings behind them.
struct alignas(32) ByteText {                   // 32 bytes, so that the index is a shift
    static constexpr std::size_t kSizeAt = 15;  // a text has up to 15 bytes
    static constexpr std::uint64_t kExact = std::uint64_t{1} << 63;
    unsigned char bytes[16];
    std::uint64_t keep;
    std::uint64_t add;

    std::size_t size() const { return bytes[kSizeAt]; }
};

// The table for one run's settings. With UTF-8 text the bytes from 0x80
// and with tab stops the tab are exact. Line and page ends are stored as
// they leave, each LF already CR LF.
struct BodyTables {
    std::array<ByteText, 256> texts;
    ByteText next_string;  // a line too long for one string goes on in the next
    // UTF-8 text: the end of a string and the start of one in font set n.
    std::array<ByteText, 6> select_set;
    std::size_t widest;  // most characters one byte of the fast loop adds
    std::uint32_t page_length;
    std::string_view tab_fill;
    bool utf8;
    std::uint32_t tab_stop_width;  // 0: a tab is tab_fill
};

BodyTables make_body_tables(std::string_view tab_fill, std::int16_t page_length, bool utf8 = false,
                            std::int16_t tab_stop_width = 0);
