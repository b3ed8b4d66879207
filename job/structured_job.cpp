#include "job/structured_job.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "job/io/spool_file.h"
#include "job/layout/sheet_geometry.h"
#include "job/structured_header.h"
#include "job/structured_pages.h"
#include "job/structured_passes.h"
#include "job/structured_setup.h"

namespace {

// One text of the job: what its first pass found, and the temporary file
// that keeps it for the second when it is not a regular file.
struct CountedText {
    SheetCount count;
    std::unique_ptr<SpoolFile> spool;
};

// The first pass over every text, with a header: the sheets of each.
JobStatus count_texts(JobTexts& texts, const TextLayout& layout,
                      std::vector<CountedText>& counted) {
    counted.resize(texts.titles.size());
    for (std::size_t i = 0; i < counted.size(); ++i) {
        texts.at = i;
        TextModeReader* input = texts.open(i);
        if (input == nullptr) return JobStatus::input_read_failed;
        CountedText& text = counted[i];
        if (!input->identity().regular) {
            text.spool = std::make_unique<SpoolFile>();
            if (!text.spool->create()) return JobStatus::spool_failed;
        }
        text.count = count_sheets(*input, layout, text.spool.get());
        if (text.count.status != JobStatus::written) return text.count.status;
    }
    return JobStatus::written;
}

// The pages of the i-th text, from where its first pass left it.
JobStatus write_text(JobTexts& texts, std::size_t i, const TextLayout& layout,
                     std::vector<CountedText>& counted, TextModeWriter& output, PageWriter& pages) {
    texts.at = i;
    const JobTitle& title = texts.titles[i];
    // Only a job with a header counts its texts first.
    CountedText* text = counted.empty() ? nullptr : &counted[i];
    pages.begin_text(text != nullptr ? header_string(title.title, layout.special_bits) +
                                           header_string(title.date, layout.special_bits)
                                     : std::string(),
                     text != nullptr ? text->count.sheets : 0);
    if (text != nullptr && text->spool)
        return write_spooled_pages(*text->spool, layout, output, pages);
    TextModeReader* input = texts.open(i);
    if (input == nullptr) return JobStatus::input_read_failed;
    return write_pages(*input, layout, output, pages, text != nullptr ? &text->count : nullptr);
}

}  // namespace

JobStatus write_structured_job(TextModeReader& prolog, JobTexts& texts, TextModeWriter& output,
                               const JobSettings& settings, const BodyKernel& kernel) {
    const TextLayout layout = text_layout(settings, kernel);
    std::vector<CountedText> counted;
    std::uint64_t sheets = 0;
    if (settings.header) {
        if (const JobStatus status = count_texts(texts, layout, counted);
            status != JobStatus::written)
            return status;
        for (const CountedText& text : counted) sheets += text.count.sheets;
        if (texts.titles.empty()) sheets = 1;  // the blank sheet below
    }

    write_comments(output, settings, texts.job, layout.geometry, sheets);
    output.write_text("%%BeginProlog\n");
    copy_prolog(prolog, output);
    if (prolog.failed()) return JobStatus::prolog_read_failed;
    output.write_text("%%EndProlog\n");
    write_setup(output, settings, layout.geometry);
    if (output.failed()) return JobStatus::output_write_failed;

    PageWriter pages(output);
    for (std::size_t i = 0; i < texts.titles.size(); ++i) {
        const JobStatus written = write_text(texts, i, layout, counted, output, pages);
        if (written != JobStatus::written) return written;
    }
    // A list that names no text still prints one blank sheet: a job
    // without a page stops a spooler ("No pages were found").
    if (texts.titles.empty()) {
        pages.begin_sheet();
        pages.end_sheet();
    }
    write_trailer(output, settings, pages.pages());
    return output.failed() ? JobStatus::output_write_failed : JobStatus::written;
}

// One input is a job of one text, its title the job's own. Its first pass
// leaves a regular file rewound, at its start again for the second.
JobStatus write_structured_job(TextModeReader& prolog, TextModeReader& input,
                               TextModeWriter& output, const JobSettings& settings,
                               const JobTitle& title, const BodyKernel& kernel) {
    JobTexts texts{title, {&title, 1}, [&input](std::size_t) { return &input; }};
    return write_structured_job(prolog, texts, output, settings, kernel);
}
