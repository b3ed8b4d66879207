#pragma once

#include <cstdint>
#include <string>

#include "job/setting_limits.h"

// A paper in PostScript points, portrait (width <= height), with the name
// that libpaper gives it, or "WxH" when given by its size.
struct PaperSize {
    std::string name;
    int width = 0;
    int height = 0;
};

// White from the sheet's edges to the text, as the text reads, in points.
struct SheetMargins {
    int left = setting_limits::kLeastMargin;
    int right = setting_limits::kLeastMargin;
    int top = setting_limits::kLeastMargin;
    int bottom = setting_limits::kLeastMargin;
};

// The settings of one run: filled once from the command line before any
// file is opened, read-only afterwards.
struct JobSettings {
    std::string tab_fill = "   ";   // written for each tab: 3 to 10 blanks
    std::int16_t font_number = 1;   // 1 Courier, 2 Helvetica, 3 Times
    float point_size = 0.0f;        // 0: no point-size line; else 1.0 to 99.99
    std::int16_t page_length = 63;  // lines per page, 10 to 128
    bool landscape = false;
    bool compressed = false;
    bool utf8 = false;                // the text is UTF-8 (/U)
    std::int16_t tab_stop_width = 0;  // /T: tabs reach the next multiple; 0: tab_fill
    bool ctrl_z_is_text = false;      // /Z: 0x1A is a control byte, not the end of the text

    // The structured job (/D): vantrel lays out every sheet itself.
    bool structured = false;
    bool page_length_given = false;  // L= given: the most text rows on a sheet
    bool header = false;             // /H: title, date and "Page k of N" on every sheet
    bool title_given = false;        // H=TEXT: `title` replaces the input's name
    std::string title;
    PaperSize paper;  // set only for a structured job
    // The layout options of the CUPS filter's jobs, all structured.
    bool turned_right = false;   // /R: landscape, the sheet turned the other way
    bool spooler_turns = false;  // /O: landscape laid out, the turn left to the spooler
    float column_width = 0.0f;   // W=: a Courier column in points; 0: columns fit
    float line_spacing = 0.0f;   // S=: baseline to baseline; 0: the point size
    SheetMargins margins;        // E=
    // Listings, all structured.
    int columns = 1;            // C=: text columns side by side on a sheet, 1 to 4
    bool line_numbers = false;  // /N: the text's line numbers before its rows
    int number_every = 1;       // N=: a number on every n-th line only; implies /N
    bool input_list = false;    // /B: the input names the texts, one a line
};
