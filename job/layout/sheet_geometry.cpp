#include "job/layout/sheet_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "job/fixed_format.h"
#include "job/layout/font_widths.h"
#include "job/setting_limits.h"

namespace {

// 0.01 points that keep rounding from pushing off what just fits.
constexpr double kEps = 0.01;
constexpr double kColumnEm = 0.6;  // Courier's width, and the wrap mark's
constexpr std::uint32_t kMarkUnits = 600;
constexpr std::uint32_t kWideBoxUnits = 1200;  // a box two columns wide, never cut
constexpr std::uint32_t kHeaderRows = 2;       // the header's line and the white below it
constexpr double kHeaderScale = 0.8;           // the header's size against the text's
constexpr double kDefaultSize = 12;
constexpr double kLeastTextRoom = setting_limits::kLeastTextRoom;
constexpr double kLeastSize = setting_limits::kLeastSize;
constexpr double kColumnGap = 18;     // white between two text columns, as a margin
constexpr double kNumberColumns = 7;  // a line number's six digits and a blank, in Courier columns

// Some glyphs reach a little out of their cell: rows start and end this
// share of the point size inside the margins.
double overhang(int font_number) {
    return font_number == 1 ? 0.03 : 0.07;
}

// How far the ink of a font's glyphs reaches above and below the
// baseline, in 1/1000 em of its height: of ASCII, all that a text that is
// not UTF-8 prints, and of every glyph of the font sets. Measured with
// Ghostscript's bbox device on the prolog's fonts (the URW fonts, the
// drawn and composed glyphs of the sets), rounded up: Courier's bar
// (-250 to 825), Helvetica's dollar and g, Times' bar; in the sets a sign
// of Symbol, Helvetica's A ring and its letters with an ogonek, Times'
// Latin Extended-A. The header's smaller size stays within them.
struct Ink {
    double above;
    double below;
};
// Rendering moves the edge of a glyph by a fraction of a device pixel,
// and a turned sheet is rendered on another grid: this much more white.
constexpr double kInkSlack = 0.1;
constexpr Ink kAsciiInk[3] = {{825, 250}, {770, 218}, {749, 249}};
constexpr Ink kSetsInk[3] = {{916, 250}, {953, 299}, {923, 281}};

// The widest character a row may have to hold, in any of the font's
// styles: terminal text prints in bold and italic too.
std::uint32_t widest(const JobSettings& settings) {
    const auto font = static_cast<std::size_t>(settings.font_number - 1);
    std::uint32_t most = 0;
    const std::size_t last = settings.utf8 ? 0xFF : 0x7E;  // 8-bit codes print as '*'
    for (const FontWidths& widths : kStyledFontWidths[font])
        for (std::size_t code = 0x20; code <= last; ++code)
            most = std::max<std::uint32_t>(most, widths[code]);
    if (!settings.utf8) return most;
    for (const auto& sets : kStyledSetWidths[font])
        for (const FontWidths& set : sets)
            for (const std::uint16_t w : set) most = std::max<std::uint32_t>(most, w);
    return std::max(most, kWideBoxUnits);
}

int turn_of(const JobSettings& settings) {
    if (!settings.landscape || settings.spooler_turns) return 0;
    return settings.turned_right ? 2 : 1;
}

// The size of several columns that nobody chose: the largest, up to the
// default, at which `chars` characters of the font at its own width fill
// each column. The rows start and end inside the margins by the size's
// overhang, which is solved for with it.
double chosen_size(const JobSettings& settings, double across, double chars, double hsc) {
    const SheetMargins& m = settings.margins;
    const double columns = settings.columns;
    const double free = across - m.left - m.right - (columns - 1) * kColumnGap;
    const double fit =
        free / (columns * chars * kColumnEm * hsc + 2 * overhang(settings.font_number));
    return std::clamp(std::floor(fit * 100 + kEps) / 100, kLeastSize, kDefaultSize);
}

}  // namespace

SheetGeometry sheet_geometry(const JobSettings& settings) {
    SheetGeometry g;
    g.paper_width = settings.paper.width;
    g.paper_height = settings.paper.height;
    g.turn = turn_of(settings);
    const double across = settings.landscape ? g.paper_height : g.paper_width;
    const double down = settings.landscape ? g.paper_width : g.paper_height;
    const double hsc = settings.compressed ? 7.0 / 12.0 : 1.0;
    // A column holds 80 characters of the text (132 compressed), and the
    // line numbers beside them.
    const double numbers = settings.line_numbers ? kNumberColumns : 0;
    const double chars = (settings.compressed ? 132 : 80) + numbers;
    const bool several = settings.columns > 1;
    if (settings.point_size != 0.0f)
        g.point_size = written_size(settings.point_size);
    else if (several && settings.column_width == 0.0f)
        g.point_size = chosen_size(settings, across, chars, hsc);
    else
        g.point_size = kDefaultSize;
    const double psz = g.point_size;
    const double ovh = overhang(settings.font_number);
    const SheetMargins& m = settings.margins;
    g.left = m.left + psz * ovh;
    g.limit = across - m.right - psz * ovh;
    const double room = g.limit - g.left;
    g.columns = static_cast<std::uint32_t>(settings.columns);
    const double gaps = (settings.columns - 1) * kColumnGap;
    const double column = (room - gaps) / settings.columns;
    g.column_pitch = several ? column + kColumnGap : 0;
    // A column width of its own sets the font's width. One column keeps
    // 12 points and is narrowed to fit its characters where the paper is a
    // little too narrow (A4 portrait) or the numbers take their room;
    // several take the font at its width, in the size that fits them.
    g.x_scale = settings.column_width != 0.0f
                    ? written_size(settings.column_width) / kColumnEm / psz
                : several ? hsc
                          : std::min(column / (chars * kColumnEm * kDefaultSize * hsc), 1.0) * hsc;
    // The numbers' room narrows the font by more than a paper does: the
    // scale is taken down to the ten-thousandth that the setup writes, so
    // that the font the prolog makes is never wider than the one the rows
    // were measured in, and the 80 characters fill a row exactly.
    if (settings.line_numbers) g.x_scale = std::floor(g.x_scale * 1e4) / 1e4;
    const double em = psz * g.x_scale;
    g.text_start = numbers * kColumnEm * em;
    g.number_end = settings.line_numbers ? g.text_start - kColumnEm * em : 0;
    g.text_limit = column;
    g.number_every = settings.line_numbers ? static_cast<std::uint32_t>(settings.number_every) : 0;
    const double units = std::floor((column - g.text_start + kEps) / em * 1000);
    g.row_units = units > 0 ? static_cast<std::uint32_t>(units) : 0;
    g.wrapped_units = g.row_units > kMarkUnits ? g.row_units - kMarkUnits : 0;
    g.lead = settings.line_spacing != 0.0f ? written_size(settings.line_spacing) : psz;
    g.header_size = psz * kHeaderScale * std::min(g.x_scale / hsc, 1.0);
    g.header_rows = settings.header ? kHeaderRows : 0;
    if (several) {
        // The header spans the sheet, as large as above one column of 12
        // points, and takes the rows of the smaller text that it needs.
        const double cols = settings.compressed ? 132 : 80;
        g.header_size = kHeaderScale * kDefaultSize *
                        std::min(room / (cols * kColumnEm * kDefaultSize * hsc), 1.0);
        if (settings.header)
            g.header_rows = std::max<std::uint32_t>(
                kHeaderRows, static_cast<std::uint32_t>(std::lround(2.5 * g.header_size / g.lead)));
    }

    // The first row's ink starts at the top margin, the last row's ends
    // above the bottom margin, whatever glyphs they hold.
    const Ink& ink = (settings.utf8 ? kSetsInk : kAsciiInk)[settings.font_number - 1];
    const double tallest = settings.header ? std::max(psz, g.header_size) : psz;
    const double above = ink.above / 1000 * tallest + kInkSlack;
    const double below = ink.below / 1000 * psz + kInkSlack;
    g.first_baseline = down - m.top - above;
    const double span = g.first_baseline - below - m.bottom;
    const double fit = span < -kEps ? 0 : std::floor((span + kEps) / g.lead) + 1;
    const double text_rows = fit - g.header_rows;
    double rows = text_rows;
    if (settings.page_length_given) rows = std::min<double>(rows, settings.page_length);
    g.text_rows = static_cast<std::uint32_t>(std::max(rows, 1.0));

    if (across - m.left - m.right < kLeastTextRoom || down - m.top - m.bottom < kLeastTextRoom)
        g.fault = SheetFault::no_room;
    else if (g.wrapped_units < widest(settings))
        g.fault = SheetFault::character;
    else if (text_rows < 1)
        g.fault = SheetFault::row;
    return g;
}
