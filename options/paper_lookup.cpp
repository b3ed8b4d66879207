/*
 * Turns the text of M= or the system's paper name into a paper in whole points. Typed text is
 * tried as a size, then as a name; the system's paper goes by name only. Both ways end in
 * portrait(), which rounds the sides and puts the shorter one first.
 */
#include "options/paper_lookup.h"

#include <cmath>
#include <utility>

#include "job/setting_limits.h"
#include "options/paper_names.h"

namespace {

constexpr int kSmallestSide = setting_limits::kLeastPaperSide;
constexpr int kLargestSide = setting_limits::kMostPaperSide;

// Portrait numbers; libpaper gives A4 as 595.276 by 841.89, which the
// job asks for as 595 by 842, as PPD files and Ghostscript name it.
PaperSize portrait(std::string name, double width, double height) {
    // The name is kept when the sides are turned: ledger, 1224 by 792, stays "ledger" at 792 by
    // 1224.
    PaperSize paper{std::move(name), static_cast<int>(std::lround(width)),
                    static_cast<int>(std::lround(height))};
    if (paper.width > paper.height) std::swap(paper.width, paper.height);
    return paper;
}

std::optional<PaperSize> named_paper(const std::string& name) {
    const std::optional<NamedPaper> paper = find_named_paper(name);
    if (!paper) return std::nullopt;
    return portrait(paper->name, paper->width, paper->height);
}

// Whole points: 1 to 5 digits.
std::optional<int> read_side(std::string_view digits) {
    // Five digits give at most 99999, so the sum below cannot overflow an int before the range
    // check.
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < kSmallestSide || value > kLargestSide) return std::nullopt;
    return value;
}

std::optional<PaperSize> sized_paper(std::string_view text) {
    // Only the first x splits; a second one, as in "595x842x1", falls into the height and is
    // refused as no digit.
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) return std::nullopt;
    const std::optional<int> width = read_side(text.substr(0, x));
    const std::optional<int> height = read_side(text.substr(x + 1));
    if (!width || !height) return std::nullopt;
    PaperSize paper = portrait("", *width, *height);
    // Named after the turn, so "842x595" and "595x842" both give "595x842".
    paper.name = std::to_string(paper.width) + "x" + std::to_string(paper.height);
    return paper;
}

}  // namespace

std::optional<PaperSize> paper_from_option(std::string_view text) {
    // A name with an x in it, such as "11x17", reaches the lookup only when its numbers are
    // refused as sides.
    if (std::optional<PaperSize> paper = sized_paper(text)) return paper;
    return named_paper(std::string(text));
}

SystemPaper system_paper() {
    SystemPaper system;
    const SystemPaperName name = system_paper_name();
    // Checked before the empty name, which would otherwise hide the file's path from the caller.
    if (!name.unreadable_file.empty()) {
        system.unreadable_file = name.unreadable_file;
        return system;
    }
    // All fields left empty mean that the system names no paper.
    if (name.name.empty()) return system;
    system.paper = named_paper(name.name);
    if (!system.paper) system.unknown_name = name.name;
    return system;
}
