#include "job/structured_setup.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>

#include "job/body/line_ends.h"
#include "job/fixed_format.h"
#include "job/setup_words.h"
#include "job/structured_header.h"

namespace {

// A place or a scale of the sheet, to a ten-thousandth: far finer than
// any printer draws, and the same text on every platform.
std::string place_text(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4);
    std::string_view digits(text, static_cast<std::size_t>(result.ptr - text));
    while (digits.back() == '0') digits.remove_suffix(1);
    if (digits.back() == '.') digits.remove_suffix(1);
    return digits == "-0" ? "0" : std::string(digits);
}

// The sheet as the prolog's Sheet takes it: "turn lm lim ytop lead psz xs
// hsz hrows Sheet". The sizes are the ones the job writes, in hundredths.
std::string sheet_line(const SheetGeometry& g) {
    const auto size = [](double points) {
        return format_hundredths(std::llround(points * 100), 0);
    };
    return std::to_string(g.turn) + " " + place_text(g.left) + " " + place_text(g.limit) + " " +
           place_text(g.first_baseline) + " " + size(g.lead) + " " + size(g.point_size) + " " +
           place_text(g.x_scale) + " " + place_text(g.header_size) + " " +
           std::to_string(g.header_rows) + " Sheet\n";
}

// Several columns or line numbers, as the prolog's Columns takes them
// after the sheet: "pitch nend tstart tlim Columns", each from a column's
// left; none for one column without numbers.
std::string columns_line(const SheetGeometry& g) {
    if (g.columns <= 1 && g.number_every == 0) return {};
    return place_text(g.column_pitch) + " " + place_text(g.number_end) + " " +
           place_text(g.text_start) + " " + place_text(g.text_limit) + " Columns\n";
}

// The paper's width and height in points, as the comments and the setup name it.
std::string paper_size(const SheetGeometry& geometry) {
    return std::to_string(geometry.paper_width) + " " + std::to_string(geometry.paper_height);
}

}  // namespace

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
    const std::string size = paper_size(geometry);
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
    const std::string size = paper_size(geometry);
    output.write_text("%%BeginSetup\n");
    output.write_text("DBegin\n");
    output.write_text("%%BeginFeature: *PageSize " + comment_text(settings.paper.name) + "\n");
    // pstops, putting several pages on a sheet, turns setpagedevice into
    // nothing before this setup and keeps the real one as
    // CUPSsetpagedevice; the sheet it lays the pages out on is this paper,
    // which the device gets only that way.
    output.write_text("<< /PageSize [" + size +
                      "] >> userdict /CUPSsetpagedevice known { CUPSsetpagedevice } { "
                      "setpagedevice } ifelse\n");
    output.write_text("%%EndFeature\n");
    output.write_text(size + " DInit\n");
    write_font_setup(output, settings);
    output.write_text(sheet_line(geometry));
    output.write_text(columns_line(geometry));
    output.write_text("%%EndSetup\n");
}

void write_trailer(TextModeWriter& output, const JobSettings& settings, std::uint64_t pages) {
    output.write_text("%%Trailer\n");
    output.write_text("DEnd\n");
    if (!settings.header) output.write_text("%%Pages: " + std::to_string(pages) + "\n");
    output.write_text("%%EOF\n");
}
