#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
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
// and its text's number of `sheets`. A job of several texts begins each
// with `begin_text`: its pages are labelled, and counted in the header,
// from 1 again, while their ordinals run on through the job.
class PageWriter {
   public:
    explicit PageWriter(TextModeWriter& output) : output_(output) {}

    void begin_text(std::string header, std::uint64_t sheets) {
        header_ = std::move(header);
        sheets_ = sheets;
        label_ = 0;
    }

    void begin_sheet() {
        ++pages_;
        ++label_;
        const std::string label = std::to_string(label_);
        output_.write_text("%%Page: " + label + " " + std::to_string(pages_) + "\n");
        if (header_.empty()) {
            output_.write_text("BP\n");
            return;
        }
        output_.write_text(header_);
        output_.write_text("(Page " + label + " of " + std::to_string(sheets_) + ")HP\n");
    }

    // The row stays readable 64 bytes on from its start, and 16 past its
    // end (job/layout/rows.h): most rows take one copy of 64 bytes, and no
    // branch on their size.
    void row(std::span<const unsigned char> text) {
        const std::size_t size = text.size();
        unsigned char* const to = output_.reserve(size + kRowCopy);
        std::memcpy(to, text.data(), kRowCopy);
        for (std::size_t i = kRowCopy; i < size; i += 16) std::memcpy(to + i, text.data() + i, 16);
        output_.commit(to + size);
    }

    void end_sheet() { output_.write_text("EP\n"); }

    std::uint64_t pages() const { return pages_; }

   private:
    static constexpr std::size_t kRowCopy = 64;
    TextModeWriter& output_;
    std::string header_;  // empty: no header
    std::uint64_t sheets_ = 0;
    std::uint64_t pages_ = 0;  // the job's, the ordinal of the page begun
    std::uint64_t label_ = 0;  // the text's own
};
