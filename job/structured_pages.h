#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "job/io/text_mode_writer.h"

// The sinks of the structured job's rows (job/layout/rows.h).

// The sheets of the first pass over a text with a header: only counted.
struct SheetCounter {
    std::uint64_t sheets = 0;
    void begin_sheet() { ++sheets; }
    void row(std::span<const unsigned char>) {}
    void end_sheet() {}
};

// The sheets as the job's pages: each between its %%Page comment and EP,
// opened by BP, or by HP with the header's strings (job/structured_header.h)
// and its number of `sheets`.
class PageWriter {
   public:
    PageWriter(TextModeWriter& output, std::string header, std::uint64_t sheets)
        : output_(output), header_(std::move(header)), sheets_(sheets) {}

    void begin_sheet() {
        ++pages_;
        const std::string number = std::to_string(pages_);
        output_.write_text("%%Page: " + number + " " + number + "\n");
        if (header_.empty()) {
            output_.write_text("BP\n");
            return;
        }
        output_.write_text(header_);
        output_.write_text("(Page " + number + " of " + std::to_string(sheets_) + ")HP\n");
    }

    void row(std::span<const unsigned char> text) { output_.write_plain(text.data(), text.size()); }

    void end_sheet() { output_.write_text("EP\n"); }

    std::uint64_t pages() const { return pages_; }

   private:
    TextModeWriter& output_;
    const std::string header_;  // empty: no header
    const std::uint64_t sheets_;
    std::uint64_t pages_ = 0;
};
