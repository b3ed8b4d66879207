#include "options/option_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "options/number_reading.h"
#include "options/paper_lookup.h"

namespace {

constexpr std::string_view kTenBlanks = "          ";
constexpr std::int16_t kDefaultTab = 3;
constexpr std::int16_t kDefaultFont = 1;
constexpr float kMinPointSize = 1.0f;
constexpr float kMaxPointSize = 99.99f;  // 99.98999786 as a float
constexpr std::int16_t kPortraitLines = 63;
constexpr std::int16_t kLandscapeLines = 45;
constexpr std::int16_t kDefaultTabStop = 8;

// The switches the program knows: "/" and one of these letters, in either
// case, whatever follows the letter. One line a switch.
constexpr char kSwitchLetters[] = {
    'C',  // compressed print
    'L',  // landscape
    'U',  // UTF-8 text
    'T',  // tabs to tab stops
    'D',  // a structured job, laid out sheet by sheet
    'H',  // a header on every sheet; implies /D
    'Z',  // 0x1A is a control byte, not the end of the text
    'R',  // landscape turned the other way; implies /L and /D
    'O',  // the spooler turns landscape sheets; implies /D
};

// The value options: the letter in either case, "=" and the value.
// H= is the header's title (and implies /H), M= the paper (and implies /D).
// W= (column width), S= (line spacing) and E= (margins) imply /D.
constexpr char kValueLetters[] = {'T', 'F', 'P', 'L', 'H', 'M', 'W', 'S', 'E'};

// The file names come first: the program's path, the input, the output.
constexpr std::size_t kFirstOption = 3;

// Only a to z change; every other byte compares as it is.
char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool is_one_of(char letter, std::span<const char> letters) {
    return std::find(letters.begin(), letters.end(), upper(letter)) != letters.end();
}

bool is_known_option(std::string_view text) {
    if (text.size() < 2) return false;
    if (text[0] == '/') return is_one_of(text[1], kSwitchLetters);
    return text[1] == '=' && is_one_of(text[0], kValueLetters);
}

bool in_range(int value, int low, int high) {
    return value >= low && value <= high;
}

OptionsResult refused(Refusal refusal) {
    OptionsResult result;
    result.refusal = refusal;
    return result;
}

OptionsResult unknown(const char* option) {
    OptionsResult result = refused(Refusal::unknown_option);
    result.unknown_option = option;
    return result;
}

// Each reader below sets its field and tells whether the value is one it
// accepts; absent, empty and 0 all give the default.

bool read_tab(ArgumentList args, JobSettings& settings) {
    const std::int16_t tab = read_int16(find_value_option('T', args));
    if (tab != 0 && !in_range(tab, 3, 10)) return false;
    settings.tab_fill =
        kTenBlanks.substr(0, static_cast<std::size_t>(tab != 0 ? tab : kDefaultTab));
    // With /T the same value is the distance of the tab stops.
    if (has_switch('T', args)) settings.tab_stop_width = tab != 0 ? tab : kDefaultTabStop;
    return true;
}

bool read_font(ArgumentList args, JobSettings& settings) {
    const std::int16_t font = read_int16(find_value_option('F', args));
    if (!in_range(font, 0, 3)) return false;
    settings.font_number = font != 0 ? font : kDefaultFont;
    return true;
}

// The bounds hold for the value as a float: P=99.990001 narrows to the
// same float as 99.99 and passes.
bool read_size(ArgumentList args, JobSettings& settings) {
    const std::optional<float> size = read_point_size(find_value_option('P', args));
    if (!size) return false;
    if (*size != 0.0f && (*size < kMinPointSize || *size > kMaxPointSize)) return false;
    settings.point_size = *size != 0.0f ? *size : 0.0f;  // -0 counts as 0
    return true;
}

bool read_page_length(ArgumentList args, JobSettings& settings) {
    const std::int16_t lines = read_int16(find_value_option('L', args));
    if (lines != 0 && !in_range(lines, 10, 128)) return false;
    settings.page_length_given = lines != 0;
    if (lines != 0)
        settings.page_length = lines;
    else
        settings.page_length = has_switch('L', args) ? kLandscapeLines : kPortraitLines;
    return true;
}

// Whether a value option for `letter` is given at all, even empty.
bool has_value_option(char letter, ArgumentList args) {
    for (const char* arg : args) {
        const std::string_view text(arg);
        if (text.size() >= 2 && upper(text[0]) == letter && text[1] == '=') return true;
    }
    return false;
}

// The argument of the first value option for `letter`, or null.
const char* value_argument(char letter, ArgumentList args) {
    for (const char* arg : args) {
        const std::string_view text(arg);
        if (text.size() >= 2 && upper(text[0]) == letter && text[1] == '=') return arg;
    }
    return nullptr;
}

// W= and S= read like P=, with its range; absent, empty and 0 keep the
// default.
bool read_layout_size(char letter, ArgumentList args, float& value) {
    const std::optional<float> size = read_point_size(find_value_option(letter, args));
    if (!size) return false;
    if (*size != 0.0f && (*size < kMinPointSize || *size > kMaxPointSize)) return false;
    value = *size != 0.0f ? *size : 0.0f;
    return true;
}

// One margin: whole points, 18 to 9999, digits only.
std::optional<int> read_margin(std::string_view digits) {
    constexpr int kLeast = 18;
    constexpr int kMost = 9999;
    if (digits.empty() || digits.size() > 4) return std::nullopt;
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < kLeast || value > kMost) return std::nullopt;
    return value;
}

// E= with one margin for every side, or four: left, right, top, bottom.
bool read_margins(std::string_view text, SheetMargins& margins) {
    int sides[4] = {};
    int count = 0;
    for (bool more = true; more; ++count) {
        const std::size_t comma = text.find(',');
        more = comma != std::string_view::npos;
        const std::optional<int> side = read_margin(text.substr(0, comma));
        if (!side || count == 4) return false;
        sides[count] = *side;
        if (more) text.remove_prefix(comma + 1);
    }
    if (count == 1) sides[1] = sides[2] = sides[3] = sides[0];
    if (count != 1 && count != 4) return false;
    margins = {sides[0], sides[1], sides[2], sides[3]};
    return true;
}

// The margins must leave at least an inch of the paper for the text.
bool leaves_room(const JobSettings& settings) {
    constexpr int kInch = 72;
    const bool turned = settings.landscape;
    const int across = turned ? settings.paper.height : settings.paper.width;
    const int down = turned ? settings.paper.width : settings.paper.height;
    const SheetMargins& m = settings.margins;
    return across - m.left - m.right >= kInch && down - m.top - m.bottom >= kInch;
}

// The layout options; the argument that cannot be taken, or null.
const char* read_layout(ArgumentList args, JobSettings& settings) {
    if (!read_layout_size('W', args, settings.column_width)) return value_argument('W', args);
    if (!read_layout_size('S', args, settings.line_spacing)) return value_argument('S', args);
    if (const char* margins = value_argument('E', args)) {
        if (!read_margins(find_value_option('E', args), settings.margins)) return margins;
    }
    settings.turned_right = has_switch('R', args);
    settings.spooler_turns = has_switch('O', args);
    if (settings.turned_right) settings.landscape = true;
    return nullptr;
}

bool wants_layout(ArgumentList args) {
    return has_value_option('W', args) || has_value_option('S', args) ||
           has_value_option('E', args) || has_switch('R', args) || has_switch('O', args);
}

// The structured job's switches and its paper: M= by name or size, else
// the system's; false, with the name, when libpaper does not know it.
bool read_structure(ArgumentList args, OptionsResult& result) {
    JobSettings& settings = result.settings;
    settings.title_given = has_value_option('H', args);
    settings.title = std::string(find_value_option('H', args));
    settings.header = settings.title_given || has_switch('H', args);
    const bool paper_given = has_value_option('M', args);
    settings.structured =
        settings.header || paper_given || has_switch('D', args) || wants_layout(args);
    if (!settings.structured) return true;
    std::optional<PaperSize> paper;
    if (paper_given) {
        const std::string_view name = find_value_option('M', args);
        paper = paper_from_option(name);
        if (!paper) result.unknown_paper = std::string(name);
    } else {
        paper = system_paper(result.unknown_paper);
    }
    if (!paper) return false;
    settings.paper = *paper;
    return true;
}

}  // namespace

std::string_view find_value_option(char letter, ArgumentList args) {
    for (const char* arg : args) {
        const std::string_view text(arg);
        if (text.size() >= 2 && upper(text[0]) == letter && text[1] == '=') return text.substr(2);
    }
    return {};
}

bool has_switch(char letter, ArgumentList args) {
    for (const char* arg : args) {
        const std::string_view text(arg);
        if (text.size() >= 2 && text[0] == '/' && upper(text[1]) == letter) return true;
    }
    return false;
}

OptionsResult read_options(ArgumentList command_line) {
    // Only what follows the two file names is an option, so that a path such
    // as /lib/os-release or /cx/out.ps, or a file named F=9, is never one.
    const ArgumentList args =
        command_line.size() > kFirstOption ? command_line.subspan(kFirstOption) : ArgumentList{};
    // A stray word (a third name from a glob, a typo) would otherwise be
    // ignored and the run would write over a file the user meant to read.
    for (const char* arg : args)
        if (!is_known_option(arg)) return unknown(arg);
    OptionsResult result;
    JobSettings& settings = result.settings;
    if (!read_tab(args, settings)) return refused(Refusal::tab);
    if (!read_font(args, settings)) return refused(Refusal::font);
    if (!read_size(args, settings)) return refused(Refusal::point_size);
    if (!read_page_length(args, settings)) return refused(Refusal::page_length);
    settings.landscape = has_switch('L', args);
    settings.compressed = has_switch('C', args);
    settings.utf8 = has_switch('U', args);
    settings.ctrl_z_is_text = has_switch('Z', args);
    if (const char* bad = read_layout(args, settings)) return unknown(bad);
    if (!read_structure(args, result)) {
        OptionsResult refusal = refused(Refusal::paper);
        refusal.unknown_paper = std::move(result.unknown_paper);
        return refusal;
    }
    if (const char* margins = value_argument('E', args); margins && !leaves_room(settings))
        return unknown(margins);
    return result;
}
