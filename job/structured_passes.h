#pragma once

#include <cstdint>

#include "job/body/body_loop.h"
#include "job/io/spool_file.h"
#include "job/io/text_mode_reader.h"
#include "job/job_settings.h"
#include "job/job_writer.h"
#include "job/layout/rows.h"
#include "job/layout/sheet_geometry.h"
#include "job/structured_pages.h"
#include "job/text/character_rule.h"

// The passes of the structured job over its text: with a header, one that
// counts the sheets, then the one that writes them.

// How the text is laid out: the sheet's rows, the font's glyphs, the text
// rules of the settings, and the kernel's search for bytes that need them.
struct TextLayout {
    SheetGeometry geometry;
    StyledRowGlyphs glyphs;
    TextRules rules;
    SpecialBits special_bits;
};

TextLayout text_layout(const JobSettings& settings, const BodyKernel& kernel);

// What the first pass found: the sheets, and the bytes of the text, which
// the second pass must find again.
struct SheetCount {
    JobStatus status = JobStatus::written;
    std::uint64_t sheets = 0;
    std::uint64_t text_bytes = 0;
};

// The first pass: the sheets counted, and the stream kept in `spool` for
// the second, or else the input rewound.
SheetCount count_sheets(TextModeReader& input, const TextLayout& layout, SpoolFile* spool);

// The pass that writes the pages, from `input` until it ends or the output
// fails. After a first pass over the same file (`counted`), the file is
// held to it: the pass stops at the bytes the first one found, and fails
// as a read would when it finds fewer, since the sheets' count and every
// header would be wrong.
JobStatus write_pages(TextModeReader& input, const TextLayout& layout, TextModeWriter& output,
                      PageWriter& pages, const SheetCount* counted = nullptr);

// The same from the stream the first pass kept.
JobStatus write_spooled_pages(SpoolFile& spool, const TextLayout& layout, TextModeWriter& output,
                              PageWriter& pages);
