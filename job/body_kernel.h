#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "job/text_mode_writer.h"

// The loop that turns the text into the strings of the job's body: each
// byte becomes itself, an escape, "*", a tab's blanks, or the end of a
// line or page. It runs over 64 bytes at a time, with masks of the bytes
// that need work; the plain runs between them are copied in bulk.

// PostScript limits a string to this many characters.
constexpr std::size_t kStringCharLimit = 65535;

// What one byte becomes, as the fast loop applies it without a branch:
// `size` bytes of `bytes` are stored, and the counts become
// (count & keep) + add. An `exact` byte leaves the fast loop for the
// exact routine, which knows every rule.
struct ByteText {
    unsigned char bytes[16];
    unsigned char size;
    unsigned char chars;       // characters the string gains
    unsigned char lines;       // 1 for a line end
    bool exact;                // a tab too long for `bytes`
    std::uint32_t chars_keep;  // 0 where a new line or page starts a new string
    std::uint32_t lines_keep;  // 0 where a new page starts
};

// The table for one run's settings; `texts[kPairedCr]` is a CR that an LF
// follows, which the LF makes part of its line end.
struct BodyTables {
    static constexpr std::size_t kPairedCr = 256;
    std::array<ByteText, 257> texts;
    std::size_t widest;  // most characters one byte of the fast loop adds
    std::uint32_t page_length;
    std::string_view tab_fill;
};

BodyTables make_body_tables(std::string_view tab_fill, std::int16_t page_length);

// Where the body stands between two calls. The printed line's column is
// `line_chars + string_chars`: a line too long for one string goes on in
// the next string on the same printed line.
struct BodyState {
    std::uint32_t string_chars = 0;  // characters in the open string
    std::uint32_t line_chars = 0;    // characters of the line in strings before it
    std::uint32_t line_count = 0;    // lines on the page so far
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
const char* kernel_path_name(KernelPath path);
