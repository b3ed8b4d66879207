#pragma once

#include <cstdint>

#include "job/job_settings.h"

// What keeps a structured job's layout off its sheet.
enum class SheetFault {
    none,
    no_room,    // the margins leave less than an inch across or down
    character,  // the widest character and the wrap mark do not fit in a row
    row,        // not one row of text fits between the margins, below the header
};

// Where the rows of a structured job go on its sheets, worked out once
// here and handed to the prolog in the job's setup. Widths are in 1/1000
// em of the job's font as the prolog scales it, the unit of the width
// table, so that a row is filled by adding whole numbers. Places are in
// points, in the sheet as the text reads (turned for landscape), from its
// bottom left corner.
struct SheetGeometry {
    int paper_width = 0;  // portrait, in points
    int paper_height = 0;
    double point_size = 12;  // as the job's setup line gives it to the prolog
    // A row holds characters whose widths sum to at most `row_units`; a
    // row cut by wrapping to at most `wrapped_units`, which leaves room for
    // the mark at the right.
    std::uint32_t row_units = 0;
    std::uint32_t wrapped_units = 0;
    std::uint32_t text_rows = 1;  // text rows on a sheet, the header's not counted
    // 0: the sheet as the paper comes; 1: turned a quarter to the left, the
    // top of the text facing the device's left; 2: a quarter to the right.
    int turn = 0;
    double left = 0;            // a row starts here
    double limit = 0;           // no character reaches past this
    double first_baseline = 0;  // of the first row, the header's if any
    double lead = 0;            // baseline to baseline
    double x_scale = 1;         // the font's width against its height
    double header_size = 0;     // the header's font, in points
    std::uint32_t header_rows = 0;
    // Text columns side by side, filled left to right, each of
    // `text_rows` rows. Column c begins `c * column_pitch` right of `left`;
    // its line numbers, if any, end `number_end` right of that, its rows
    // run from `text_start` to at most `text_limit` (both from the
    // column's left). One column without numbers runs from `left` to
    // `limit`; the header always spans those.
    std::uint32_t columns = 1;
    double column_pitch = 0;
    double number_end = 0;
    double text_start = 0;
    double text_limit = 0;
    // A row that begins a line of the text whose number is a multiple of
    // `number_every` shows its number; 0: no numbers.
    std::uint32_t number_every = 0;
    SheetFault fault = SheetFault::none;
};

SheetGeometry sheet_geometry(const JobSettings& settings);
