#include "job/structured_job.h"

#include <cstdint>
#include <string>

#include "job/io/spool_file.h"
#include "job/layout/sheet_geometry.h"
#include "job/structured_header.h"
#include "job/structured_pages.h"
#include "job/structured_passes.h"
#include "job/structured_setup.h"

JobStatus write_structured_job(TextModeReader& prolog, TextModeReader& input,
                               TextModeWriter& output, const JobSettings& settings,
                               const JobTitle& title, const BodyKernel& kernel) {
    const TextLayout layout = text_layout(settings, kernel);
    const SheetGeometry& geometry = layout.geometry;
    SheetCount count;
    SpoolFile spool;
    const bool spooled = settings.header && !input.identity().regular;
    if (spooled && !spool.create()) return JobStatus::spool_failed;
    if (settings.header) {
        count = count_sheets(input, layout, spooled ? &spool : nullptr);
        if (count.status != JobStatus::written) return count.status;
    }

    write_comments(output, settings, title, geometry, count.sheets);
    output.write_text("%%BeginProlog\n");
    copy_prolog(prolog, output);
    if (prolog.failed()) return JobStatus::prolog_read_failed;
    output.write_text("%%EndProlog\n");
    write_setup(output, settings, geometry);
    if (output.failed()) return JobStatus::output_write_failed;

    const std::string header = settings.header ? header_string(title.title, layout.special_bits) +
                                                     header_string(title.date, layout.special_bits)
                                               : std::string();
    PageWriter pages(output, header, count.sheets);
    const JobStatus written =
        spooled ? write_spooled_pages(spool, layout, output, pages)
                : write_pages(input, layout, output, pages, settings.header ? &count : nullptr);
    if (written != JobStatus::written) return written;
    write_trailer(output, settings, pages.pages());
    return output.failed() ? JobStatus::output_write_failed : JobStatus::written;
}
