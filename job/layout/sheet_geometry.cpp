#include "job/layout/sheet_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "job/fixed_format.h"

namespace {

// The prolog's numbers: a line's lead equal to its point size unless the
// job sets it, and 0.01 points that keep rounding from pushing
// off what just fits.
constexpr double kEps = 0.01;
constexpr double kColumnEm = 0.6;  // Courier's width, and the wrap mark's
constexpr int kHeaderRows = 2;     // the header's line and the white below it
constexpr double kDefaultSize = 12;

// Some glyphs reach a little out of their cell: rows start and end this
// share of the point size inside the margins.
double overhang(int font_number) {
    return font_number == 1 ? 0.03 : 0.07;
}

// A size as the prolog reads it from its setup line: rounded to
// hundredths as the line prints it (P=9.999 is 10.00).
double job_size(float size) {
    return std::strtod(format_fixed(size, {5, 2}).c_str(), nullptr);
}

double job_point_size(float point_size) {
    if (point_size == 0.0f) return kDefaultSize;
    return job_size(point_size);
}

}  // namespace

SheetGeometry sheet_geometry(const JobSettings& settings) {
    SheetGeometry g;
    g.paper_width = settings.paper.width;
    g.paper_height = settings.paper.height;
    g.point_size = job_point_size(settings.point_size);
    const double across = settings.landscape ? g.paper_height : g.paper_width;
    const double down = settings.landscape ? g.paper_width : g.paper_height;
    const double psz = g.point_size;
    const double hsc = settings.compressed ? 7.0 / 12.0 : 1.0;
    const double cols = settings.compressed ? 132 : 80;
    const double ovh = overhang(settings.font_number);
    const SheetMargins& m = settings.margins;
    const double lm = m.left + psz * ovh;
    const double lim = across - m.right - psz * ovh;
    // The columns of 12-point Courier fit across; the font is narrowed to
    // fit them where the paper is a little too narrow (A4 portrait). A
    // column width of its own sets the font's width instead.
    const double xs =
        settings.column_width != 0.0f
            ? job_size(settings.column_width) / kColumnEm / psz
            : std::min((lim - lm) / (cols * kColumnEm * kDefaultSize * hsc), 1.0) * hsc;
    const double em = psz * xs;
    const double units = std::floor((lim - lm + kEps) / em * 1000);
    g.row_units = units > 0 ? static_cast<std::uint32_t>(units) : 0;
    const auto mark = static_cast<std::uint32_t>(kColumnEm * 1000);
    g.wrapped_units = g.row_units > mark ? g.row_units - mark : 0;
    const double lead = settings.line_spacing != 0.0f ? job_size(settings.line_spacing) : psz;
    const double fit = std::floor((down - m.top - m.bottom + kEps) / lead);
    int rows = static_cast<int>(fit) - (settings.header ? kHeaderRows : 0);
    if (settings.page_length_given) rows = std::min<int>(rows, settings.page_length);
    g.text_rows = static_cast<std::uint32_t>(std::max(rows, 1));
    return g;
}
