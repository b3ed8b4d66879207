#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "job/io/text_mode_writer.h"
#include "job/text/utf8_decoder.h"

// The loop that turns the text into the strings of the job's body: each
// byte becomes itself, an escape, "*", a tab's blanks, or the end of a
// line or page. It runs over 64 bytes at a time, with masks of the bytes
// that need work; the plain runs between them are copied in bulk.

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
};

// The table for one run's settings. With UTF-8 text the bytes from 0x80
// and with tab stops the tab are exact.
struct BodyTables {
    std::array<ByteText, 256> texts;
    std::size_t widest;  // most characters one byte of the fast loop adds
    std::uint32_t page_length;
    std::string_view tab_fill;
    bool utf8;
    std::uint32_t tab_stop_width;  // 0: a tab is tab_fill
};

BodyTables make_body_tables(std::string_view tab_fill, std::int16_t page_length, bool utf8 = false,
                            std::int16_t tab_stop_width = 0);

// Where the body stands between two calls. The printed line's column is
// `line_chars + string_chars`: a line too long for one string goes on in
// the next string on the same printed line.
struct BodyState {
    std::uint32_t string_chars = 0;  // characters in the open string
    std::uint32_t line_count = 0;    // lines on the page so far
    std::uint64_t line_chars = 0;    // characters of the line in strings before it
    // UTF-8 text: a sequence that the end of a span cut, and the bytes of
    // the text up to the end of the span, which tell a byte-order mark at
    // the start of the text.
    Utf8Decoder decoder;
    std::uint64_t text_end = 0;
};

// The machine code a body loop is compiled for. `portable` finds the
// bytes one at a time; the others with vector instructions.
enum class KernelPath { portable, sse2, avx2 };

// Converts `bytes`, in which a CR LF stands for one LF when `pairs` is set.
using BodyKernel = void (*)(const BodyTables& tables, BodyState& state, TextModeWriter& output,
                            std::span<const unsigned char> bytes, bool pairs);

// The paths this processor can run, the fastest last.
std::span<const KernelPath> kernel_paths_here();
// The fastest path of this processor, as the program takes it.
KernelPath best_kernel_path();
BodyKernel body_kernel(KernelPath path);
// After the last span: the bytes of a sequence that the end cut, one "*" each.
void finish_body(BodyState& state, TextModeWriter& output);
const char* kernel_path_name(KernelPath path);
