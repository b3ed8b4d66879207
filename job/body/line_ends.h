#pragma once

#include <span>

#include "job/io/text_mode_writer.h"

// Input lines end in LF or in CR LF: a CR right before an LF is no byte of
// the text. The body loop applies that rule in its own pass; this is the
// same rule for a plain copy, the prolog's.
//
// `held_cr` is a CR that ended the last span: the next span's first byte
// decides whether it goes.
struct TextCopy {
    bool held_cr = false;
};

// Writes `bytes` with each line end, CR LF or LF, as the writer's CR LF and
// every other byte, a lone CR too, as it is.
void copy_text(TextCopy& copy, TextModeWriter& output, std::span<const unsigned char> bytes);
// After the last span: a CR held back is a lone CR.
void finish_copy(TextCopy& copy, TextModeWriter& output);
