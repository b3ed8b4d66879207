#pragma once

#include <cstdint>
#include <span>

#include "job/body/body_tables.h"
#include "job/io/text_mode_writer.h"
#include "job/text/character_text.h"
#include "job/text/utf8_decoder.h"

// The loop that turns the text into the strings of the job's body: each
// byte becomes itself, an escape, "*", a tab's blanks, or the end of a
// line or page. It runs over 64 bytes at a time, with masks of the bytes
// that need work; the plain runs between them are copied in bulk. The
// input's CR LF pairs are its to find: a CR before an LF goes.
//
// One algorithm (job/body/generic/) is built once for each instruction
// set, on that set's 64-byte chunk type (job/body/<set>/chunk.h); the
// kernels table names them, and a run takes the fastest one that the
// processor runs.

// Where the body stands between two spans. The printed line's column is
// `line_chars + string_chars`: a line too long for one string goes on in
// the next string on the same printed line.
struct BodyState {
    std::uint32_t string_chars = 0;  // characters in the open string
    std::uint32_t line_count = 0;    // lines on the page so far
    std::uint64_t line_chars = 0;    // characters of the line in strings before it
    // What the next span decides: a CR that ended the last one goes when
    // an LF follows; a letter that ended it, or stands before a combining
    // mark, becomes the composed letter when the mark fits it.
    bool held_cr = false;
    unsigned char held_letter = 0;  // 0: none
    // UTF-8 text: the font set of the open string (job/text/glyph_sets.h);
    // each page begins in set 0.
    unsigned char set = 0;
    // UTF-8 text: a sequence that the end of a span cut, and the bytes of
    // the text up to the end of the span, which tell a byte-order mark at
    // the start of the text.
    Utf8Decoder decoder;
    std::uint64_t text_end = 0;
};

// One kernel: the algorithm built for one instruction set.
struct BodyKernel {
    const char* name;
    bool (*supported)();  // whether this processor runs it
    // Converts the next span of the text.
    void (*convert)(const BodyTables& tables, BodyState& state, TextModeWriter& output,
                    std::span<const unsigned char> bytes);
    // After the last span: what the state still holds.
    void (*finish)(const BodyTables& tables, BodyState& state, TextModeWriter& output);
    // The bytes of the 64 at `chunk` that are not plain, one bit each: the
    // structured job's layout takes the runs between them whole, and the
    // escaped ones with them.
    SpecialBytes (*special_bits)(const unsigned char* chunk);
};

// Every kernel built in, the portable one first and the fastest last.
std::span<const BodyKernel> body_kernels();
// The kernel a run takes: the one that the environment variable
// VANTREL_FORCE_KERNEL names (portable, sse2 or avx2), for tests and
// benchmarks, when this processor runs it; else the fastest it runs.
const BodyKernel& chosen_body_kernel();
