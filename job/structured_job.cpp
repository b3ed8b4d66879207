#include "job/structured_job.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "job/body/line_ends.h"
#include "job/fixed_format.h"
#include "job/io/spool_file.h"
#include "job/layout/sheet_geometry.h"
#include "job/structured_header.h"
#include "job/structured_pages.h"
#include "job/structured_passes.h"

namespace {

// The point size as the classic job writes it: "%5.2f".
constexpr FixedFormat kPointSize{5, 2};
// The line spacing and the column width that the job sets itself.
constexpr FixedFormat kLayoutSize{0, 2};
constexpr std::array<std::string_view, 3> kFontLines = {"1FONT\n", "2FONT\n", "3FONT\n"};

// The prolog, less a first line that begins with "%!": the job's own
// first line takes its place. Its line ends, CR LF or LF, leave as CR LF,
// and it ends with one.
void copy_prolog(TextModeReader& prolog, TextModeWriter& output) {
    std::string start;  // the first bytes, until they tell
    bool skipping = false;
    bool started = false;
    unsigned char last = '\n';
    TextCopy copy;
    for (auto text = prolog.read_span(); !text.empty() && !output.failed();
         text = prolog.read_span()) {
        std::string_view bytes(reinterpret_cast<const char*>(text.data()), text.size());
        if (!started) {
            start += bytes;
            if (start.size() < 2) continue;
            started = true;
            skipping = start.starts_with("%!");
            bytes = start;
        }
        if (skipping) {
            const std::size_t lf = bytes.find('\n');
            if (lf == std::string_view::npos) continue;
            skipping = false;
            bytes.remove_prefix(lf + 1);
        }
        if (bytes.empty()) continue;
        copy_text(copy, output,
                  {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
        last = static_cast<unsigned char>(bytes.back());
    }
    if (!started && !start.empty()) {
        copy_text(copy, output,
                  {reinterpret_cast<const unsigned char*>(start.data()), start.size()});
        last = static_cast<unsigned char>(start.back());
    }
    finish_copy(copy, output);
    if (last != '\n') output.write_byte('\n');
}

void write_comments(TextModeWriter& output, const JobSettings& settings, const JobTitle& title,
                    const SheetGeometry& geometry, std::uint64_t sheets) {
    const std::string size =
        std::to_string(geometry.paper_width) + " " + std::to_string(geometry.paper_height);
    output.write_text("%!PS-Adobe-3.0\n");
    output.write_text("%%Creator: vantrel " VANTREL_VERSION "\n");
    output.write_text("%%Title: " + comment_text(title.title) + "\n");
    output.write_text("%%CreationDate: " + comment_text(title.date) + "\n");
    output.write_text(settings.header ? "%%Pages: " + std::to_string(sheets) + "\n"
                                      : "%%Pages: (atend)\n");
    output.write_text("%%DocumentMedia: " + comment_text(settings.paper.name) + " " + size +
                      " 0 () ()\n");
    output.write_text(settings.landscape ? "%%Orientation: Landscape\n"
                                         : "%%Orientation: Portrait\n");
    output.write_text("%%EndComments\n");
}

void write_setup(TextModeWriter& output, const JobSettings& settings,
                 const SheetGeometry& geometry) {
    const std::string size =
        std::to_string(geometry.paper_width) + " " + std::to_string(geometry.paper_height);
    output.write_text("%%BeginSetup\n");
    output.write_text("%%BeginFeature: *PageSize " + comment_text(settings.paper.name) + "\n");
    output.write_text("<< /PageSize [" + size + "] >> setpagedevice\n");
    output.write_text("%%EndFeature\n");
    const SheetMargins& m = settings.margins;
    output.write_text("/tlxoff " + std::to_string(m.left) + " def \n");
    if (m.right != 18 || m.top != 18 || m.bottom != 18 || m.left != 18)
        output.write_text("/rm " + std::to_string(m.right) + " def /topm " + std::to_string(m.top) +
                          " def /botm " + std::to_string(m.bottom) + " def\n");
    output.write_text(size + " DInit\n");
    if (settings.landscape) output.write_text(settings.turned_right ? "RLAND\n" : "LAND\n");
    if (settings.landscape && settings.spooler_turns) output.write_text("SPUN\n");
    output.write_text(settings.compressed ? "Cmp+\n" : "Norm\n");
    output.write_text(kFontLines[static_cast<std::size_t>(settings.font_number - 1)]);
    if (settings.point_size != 0.0f)
        output.write_text("/CurPoint " + format_fixed(settings.point_size, kPointSize) +
                          " def\nNewFont\n");
    if (settings.line_spacing != 0.0f)
        output.write_text(format_fixed(settings.line_spacing, kLayoutSize) + " Lead\n");
    if (settings.column_width != 0.0f)
        output.write_text(format_fixed(settings.column_width, kLayoutSize) + " Pitch\n");
    output.write_text("%%EndSetup\n");
}

}  // namespace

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
    output.write_text("%%Trailer\n");
    if (!settings.header) output.write_text("%%Pages: " + std::to_string(pages.pages()) + "\n");
    output.write_text("%%EOF\n");
    return output.failed() ? JobStatus::output_write_failed : JobStatus::written;
}
