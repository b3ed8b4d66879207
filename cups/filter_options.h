#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The job options that shape the text on the sheet, as libcups found them
// in the job's options; an absent option is empty. Everything else (copies,
// page ranges, number-up, sides...) is left to pstops, which reads the same
// options itself.
struct LayoutOptions {
    std::optional<std::string_view> landscape = std::nullopt;
    std::optional<std::string_view> orientation_requested = std::nullopt;
    std::optional<std::string_view> cpi = std::nullopt;
    std::optional<std::string_view> lpi = std::nullopt;
    std::optional<std::string_view> page_left = std::nullopt;
    std::optional<std::string_view> page_right = std::nullopt;
    std::optional<std::string_view> page_top = std::nullopt;
    std::optional<std::string_view> page_bottom = std::nullopt;
    std::optional<std::string_view> prettyprint = std::nullopt;
    std::optional<std::string_view> columns = std::nullopt;
};

// The paper that the queue prints on, portrait, in points, with the part
// of it that the printer can mark (the PPD's imageable area, measured from
// the lower left corner). `name` is the PPD's or the media option's name;
// `known` is false when the size is not known: then only a name that
// vantrel knows says something, else vantrel takes the system's paper.
struct QueuePaper {
    bool known = false;
    std::string name;
    double width = 0;
    double length = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    double top = 0;
};

// What the filter asks vantrel for: the job's options, its paper, the
// title for the header, and the format that the queue's chain of filters
// ends in (CUPS's FINAL_CONTENT_TYPE; empty when the filter runs outside a
// CUPS job).
struct FilterJob {
    LayoutOptions options;
    QueuePaper paper;
    std::string title;
    std::string final_type = {};
};

// The vantrel switches for a job, and a message for each job option that
// vantrel cannot print as asked; such an option is left out, so that the
// job prints as without it.
struct FilterSwitches {
    std::vector<std::string> switches;
    std::vector<std::string> unsupported;
};

// The switches ask for a structured UTF-8 job with tab stops every 8
// columns in which 0x1A is an ordinary byte (/D /U /T /Z), laid out for the
// queue's paper, with the text inside its imageable area.
FilterSwitches vantrel_switches(const FilterJob& job);
