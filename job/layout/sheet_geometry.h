#pragma once

#include <cstdint>

#include "job/job_settings.h"

// Where the rows of a structured job go on its sheets. Widths are in
// 1/1000 em of the job's font as the prolog scales it, the unit of the
// width table, so that a row is filled by adding whole numbers.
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
};

SheetGeometry sheet_geometry(const JobSettings& settings);
