#pragma once

#include <cups/cups.h>

#include "cups/filter_options.h"

// The options of one job as libcups parsed them from the filter's options
// argument; they are freed with the object.
struct ParsedOptions {
    int count = 0;
    cups_option_t* options = nullptr;

    explicit ParsedOptions(const char* text);
    ~ParsedOptions();
    ParsedOptions(const ParsedOptions&) = delete;
    ParsedOptions& operator=(const ParsedOptions&) = delete;
};

// The options that shape the text; the views point into `parsed`.
LayoutOptions layout_options(const ParsedOptions& parsed);

// The queue's paper: the PageSize or media that the job asked for, else the
// PPD's default, with the PPD's imageable area. Without a PPD (a raw or a
// driverless queue) only the media option can tell, and it has no area.
QueuePaper queue_paper(const char* ppd_path, const ParsedOptions& parsed);
