#include "cups/filter_options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "job/setting_limits.h"

namespace {

using namespace setting_limits;

// vantrel keeps this much white on every side of the text, whatever the
// printer could mark.
constexpr double kLeastWhite = kLeastMargin;
constexpr double kPointsPerInch = 72.0;
// vantrel's point size when P= is absent; lines closer than this get a
// smaller size, so that rows do not run into each other.
constexpr double kDefaultPointSize = 12.0;

// The papers that vantrel knows by name, with libpaper's sizes. A PPD's
// paper of another size under the same name (B5 is JIS in PPDs and ISO in
// libpaper) goes by its size.
struct NamedPaper {
    const char* name;
    double width;
    double length;
};
constexpr std::array<NamedPaper, 7> kNamedPapers = {{
    {"A4", 595, 842},
    {"Letter", 612, 792},
    {"Legal", 612, 1008},
    {"A3", 842, 1191},
    {"A5", 420, 595},
    {"Executive", 522, 756},
    {"Tabloid", 792, 1224},
}};

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

// A boolean option counts unless its value says no, as CUPS's own filters
// read it.
bool is_set(const std::optional<std::string_view>& value) {
    return value && !same_name(*value, "no") && !same_name(*value, "off") &&
           !same_name(*value, "false");
}

// A positive decimal number such as 12, 16.67 or 0.5, and nothing after it.
std::optional<double> positive_number(const std::optional<std::string_view>& text) {
    if (!text || text->empty()) return std::nullopt;
    double number = 0;
    const char* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, number, std::chars_format::fixed);
    if (error != std::errc() || stop != end || !(number > 0) || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// Sizes go to vantrel with two decimals, which it reads as written.
std::string points(double value) {
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%.2f", value);
    std::string out(text, static_cast<std::size_t>(std::max(length, 0)));
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
    return out;
}

// vantrel takes papers from 1 inch to 200 inches on a side, in whole
// points; the printer's margins of any other size mean nothing to it.
bool has_size(const QueuePaper& paper) {
    const auto fits = [](double side) {
        return std::round(side) >= kLeastPaperSide && std::round(side) <= kMostPaperSide;
    };
    return paper.known && fits(paper.width) && fits(paper.length);
}

// The paper that vantrel is told to lay out for, and its size as vantrel
// takes it. A paper of a known size goes by vantrel's name for it, else by
// its size in whole points, as PPDs mostly give it; a name alone only when
// vantrel knows it. Without either vantrel takes the system's paper: no
// switch, and no size.
struct VantrelPaper {
    std::string switch_text;  // M=...; empty: none
    double width = 0;
    double length = 0;
};

VantrelPaper vantrel_paper(const QueuePaper& paper) {
    const bool sized = has_size(paper);
    for (const NamedPaper& named : kNamedPapers) {
        if (!same_name(paper.name, named.name)) continue;
        if (!sized ||
            (std::abs(paper.width - named.width) < 1 && std::abs(paper.length - named.length) < 1))
            return VantrelPaper{std::string("M=") + named.name, named.width, named.length};
    }
    if (!sized) return {};
    const long width = std::lround(paper.width);
    const long length = std::lround(paper.length);
    return VantrelPaper{"M=" + std::to_string(width) + "x" + std::to_string(length),
                        static_cast<double>(width), static_cast<double>(length)};
}

enum class Turn { portrait, landscape, reverse_landscape };

// "landscape", when given, decides; else orientation-requested 4 is
// landscape and 5 the other turn, and every other value portrait.
Turn turn_of(const LayoutOptions& options) {
    if (options.landscape) return is_set(options.landscape) ? Turn::landscape : Turn::portrait;
    if (options.orientation_requested == "4") return Turn::landscape;
    if (options.orientation_requested == "5") return Turn::reverse_landscape;
    return Turn::portrait;
}

struct Margins {
    double left, right, top, bottom;
};

// pstops, when it follows, turns the pages itself for the same options,
// the other way for orientation-requested=5: vantrel then lays out the
// turned page and leaves the turn to it (/O). pstops is CUPS's one filter
// from the job's application/postscript to application/vnd.cups-postscript,
// so a chain that ends there has it next. A chain that ends in any other
// format (PDF, raster, a printer's own language) takes the job through PDF,
// where nothing turns a page, and outside a CUPS job nothing follows: there
// the job turns its pages itself.
bool spooler_turns(const FilterJob& job) {
    return job.final_type == "application/vnd.cups-postscript";
}

// The white that the printer leaves on each side, as the text reads: pstops
// turns a landscape sheet so that the text's left is at the paper's bottom
// edge, the other turn at the paper's top edge. Where no pstops follows,
// the filters after the job (pdftopdf, Ghostscript) may turn a sheet again
// either way, so each side of the text keeps the wider of the two edges it
// may come to.
Margins unmarked(const QueuePaper& paper, Turn turn, bool spooler_turns) {
    if (!has_size(paper)) return {0, 0, 0, 0};
    const double left = paper.left;
    const double bottom = paper.bottom;
    const double right = paper.width - paper.right;
    const double top = paper.length - paper.top;
    if (turn != Turn::portrait && !spooler_turns) {
        const double across = std::max(bottom, top);
        const double down = std::max(left, right);
        return {across, across, down, down};
    }
    switch (turn) {
        case Turn::landscape:
            return {bottom, top, left, right};
        case Turn::reverse_landscape:
            return {top, bottom, right, left};
        case Turn::portrait:
            break;
    }
    return {left, right, top, bottom};
}

// What the job asks for, and the messages for what vantrel cannot print
// as asked.
struct Mapping {
    const FilterJob& job;
    std::vector<std::string>& unsupported;
};

// In the words of CUPS's own filters for an option they cannot honour; the
// job goes on as without it.
void refuse(Mapping& mapping, const char* name, std::string_view value) {
    mapping.unsupported.push_back("Unsupported " + std::string(name) + " value " +
                                  std::string(value) + ", using the default.");
}

// A page margin as asked: its option's name and text, and its points when
// it is one.
struct AskedMargin {
    const char* name;
    std::optional<std::string_view> text;
    std::optional<double> points;
};

// page-left and the others are the distance of the text from the paper's
// edge, as the text reads, in points; 0 is a margin too.
AskedMargin asked_margin(Mapping& mapping, const char* name,
                         const std::optional<std::string_view>& text) {
    AskedMargin asked{name, text, std::nullopt};
    if (!text) return asked;
    asked.points = *text == "0" ? std::optional<double>(0.0) : positive_number(text);
    if (!asked.points) refuse(mapping, name, *text);
    return asked;
}

// A side's white: what was asked, but never closer than the printer can
// mark nor than vantrel's own white.
double side(double edge, const AskedMargin& asked) {
    // Wider margins than vantrel takes leave no room on any paper.
    return std::min(std::max({kLeastWhite, edge, asked.points.value_or(0.0)}),
                    static_cast<double>(kMostMargin));
}

// vantrel takes margins in whole points: a fraction of one more keeps
// the white at least what was asked.
long whole_points(double value) {
    return static_cast<long>(std::ceil(value - 1e-6));
}

// The text keeps at least an inch across and down, as vantrel asks; where
// the margins asked for leave less, they are refused on that axis.
void keep_an_inch(Mapping& mapping, double length, double low_edge, AskedMargin& low,
                  double high_edge, AskedMargin& high) {
    const long room = std::lround(length) - whole_points(side(low_edge, low)) -
                      whole_points(side(high_edge, high));
    if (room >= kLeastTextRoom) return;
    for (AskedMargin* asked : {&low, &high}) {
        if (!asked->points) continue;
        refuse(mapping, asked->name, *asked->text);
        asked->points = std::nullopt;
    }
}

Margins margins_of(Mapping& mapping, Turn turn) {
    const FilterJob& job = mapping.job;
    const Margins printer = unmarked(job.paper, turn, spooler_turns(job));
    const LayoutOptions& o = job.options;
    AskedMargin left = asked_margin(mapping, "page-left", o.page_left);
    AskedMargin right = asked_margin(mapping, "page-right", o.page_right);
    AskedMargin top = asked_margin(mapping, "page-top", o.page_top);
    AskedMargin bottom = asked_margin(mapping, "page-bottom", o.page_bottom);
    if (const VantrelPaper paper = vantrel_paper(job.paper); !paper.switch_text.empty()) {
        const bool turned = turn != Turn::portrait;
        const double across = turned ? paper.length : paper.width;
        const double down = turned ? paper.width : paper.length;
        keep_an_inch(mapping, across, printer.left, left, printer.right, right);
        keep_an_inch(mapping, down, printer.top, top, printer.bottom, bottom);
    }
    return {side(printer.left, left), side(printer.right, right), side(printer.top, top),
            side(printer.bottom, bottom)};
}

void add_turn(const FilterJob& job, Turn turn, std::vector<std::string>& switches) {
    if (turn == Turn::portrait) return;
    switches.emplace_back(turn == Turn::landscape ? "/L" : "/R");
    if (spooler_turns(job)) switches.emplace_back("/O");
}

void add_margins(const Margins& m, std::vector<std::string>& switches) {
    if (m.left == kLeastWhite && m.right == kLeastWhite && m.top == kLeastWhite &&
        m.bottom == kLeastWhite)
        return;
    switches.push_back(
        "E=" + std::to_string(whole_points(m.left)) + "," + std::to_string(whole_points(m.right)) +
        "," + std::to_string(whole_points(m.top)) + "," + std::to_string(whole_points(m.bottom)));
}

// Per inch, as cpi and lpi give them: the size in points that vantrel
// takes (with two decimals, from 1 to 99.99), or none.
std::optional<double> per_inch(Mapping& mapping, const char* name,
                               const std::optional<std::string_view>& text) {
    if (!text) return std::nullopt;
    if (const std::optional<double> count = positive_number(text)) {
        const double size = std::round(kPointsPerInch / *count * 100) / 100;
        if (size >= kLeastSize && size <= kMostSize) return size;
    }
    refuse(mapping, name, *text);
    return std::nullopt;
}

// Characters per inch set the width of a column; lines per inch the
// distance of the rows, and a smaller point size where 12 points would not
// fit between them.
void add_pitch(Mapping& mapping, std::vector<std::string>& switches) {
    const LayoutOptions& options = mapping.job.options;
    if (const std::optional<double> width = per_inch(mapping, "cpi", options.cpi))
        switches.push_back("W=" + points(*width));
    if (const std::optional<double> spacing = per_inch(mapping, "lpi", options.lpi)) {
        switches.push_back("S=" + points(*spacing));
        if (*spacing < kDefaultPointSize) switches.push_back("P=" + points(*spacing));
    }
}

// Text columns on a sheet, 1 to 4 as vantrel takes them; one is its
// default and needs no switch.
void add_columns(Mapping& mapping, std::vector<std::string>& switches) {
    const std::optional<std::string_view>& columns = mapping.job.options.columns;
    if (!columns || *columns == "1") return;
    static_assert(kMostColumns < 10);  // one digit
    if (columns->size() == 1 && (*columns)[0] >= '2' && (*columns)[0] <= '0' + kMostColumns)
        switches.push_back("C=" + std::string(*columns));
    else
        refuse(mapping, "columns", *columns);
}

}  // namespace

FilterSwitches vantrel_switches(const FilterJob& job) {
    // CUPS hands text over as UTF-8 and expects tab stops every 8 columns;
    // a Linux text may hold a stray 0x1A, which must not end it.
    FilterSwitches out{{"/D", "/U", "/T", "/Z"}, {}};
    std::vector<std::string>& switches = out.switches;
    Mapping mapping{job, out.unsupported};
    if (VantrelPaper paper = vantrel_paper(job.paper); !paper.switch_text.empty())
        switches.push_back(std::move(paper.switch_text));
    const Turn turn = turn_of(job.options);
    add_turn(job, turn, switches);
    add_margins(margins_of(mapping, turn), switches);
    add_pitch(mapping, switches);
    add_columns(mapping, switches);
    if (is_set(job.options.prettyprint)) {
        switches.emplace_back("/H");
        switches.push_back("H=" + job.title);
    }
    return out;
}
