#pragma once

#include <cstdint>
#include <string>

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
};
