#include "options/option_reader.h"

#include <algorithm>
#include <array>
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

bool is_letter(char c) {
    return c >= 'A' && c <= 'Z';
}

std::size_t letter_index(char letter) {
    return static_cast<std::size_t>(letter - 'A');
}

// What the arguments hold, seen in one pass: for every letter the first
// value option and whether the switch is there, and the first argument
// that is no option the program knows.
struct ScannedOptions {
    std::array<const char*, 26> values{};
    std::array<bool, 26> switches{};
    const char* stray = nullptr;

    // The argument of the first value option for `letter`, or null.
    const char* argument(char letter) const {
        return is_letter(letter) ? values[letter_index(letter)] : nullptr;
    }
    bool given(char letter) const { return argument(letter) != nullptr; }
    // The text after "=", empty when the option is not given.
    std::string_view value(char letter) const {
        const char* arg = argument(letter);
        return arg == nullptr ? std::string_view{} : std::string_view(arg).substr(2);
    }
    bool has_switch(char letter) const {
        return is_letter(letter) && switches[letter_index(letter)];
    }
};

bool is_known_option(std::string_view text) {
    if (text.size() < 2) return false;
    if (text[0] == '/') return is_one_of(text[1], kSwitchLetters);
    return text[1] == '=' && is_one_of(text[0], kValueLetters);
}

ScannedOptions scan(ArgumentList args) {
    ScannedOptions options;
    for (const char* arg : args) {
        const std::string_view text(arg);
        if (options.stray == nullptr && !is_known_option(text)) options.stray = arg;
        if (text.size() < 2) continue;
        const char second = upper(text[1]);
        if (text[0] == '/' && is_letter(second)) options.switches[letter_index(second)] = true;
        const char first = upper(text[0]);
        if (text[1] == '=' && is_letter(first) && options.values[letter_index(first)] == nullptr)
            options.values[letter_index(first)] = arg;
    }
    return options;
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

bool read_tab(const ScannedOptions& options, JobSettings& settings) {
    const std::int16_t tab = read_int16(options.value('T'));
    if (tab != 0 && !in_range(tab, 3, 10)) return false;
    settings.tab_fill =
        kTenBlanks.substr(0, static_cast<std::size_t>(tab != 0 ? tab : kDefaultTab));
    // With /T the same value is the distance of the tab stops.
    if (options.has_switch('T')) settings.tab_stop_width = tab != 0 ? tab : kDefaultTabStop;
    return true;
}

bool read_font(const ScannedOptions& options, JobSettings& settings) {
    const std::int16_t font = read_int16(options.value('F'));
    if (!in_range(font, 0, 3)) return false;
    settings.font_number = font != 0 ? font : kDefaultFont;
    return true;
}

// P=, W= and S=: 1.00 to 99.99, or 0 for the default. The bounds hold for
// the value as a float: 99.990001 narrows to the same float as 99.99 and
// passes.
bool read_size(std::string_view text, float& size) {
    const std::optional<float> value = read_point_size(text);
    if (!value) return false;
    if (*value != 0.0f && (*value < kMinPointSize || *value > kMaxPointSize)) return false;
    size = *value != 0.0f ? *value : 0.0f;  // -0 counts as 0
    return true;
}

bool read_page_length(const ScannedOptions& options, JobSettings& settings) {
    const std::int16_t lines = read_int16(options.value('L'));
    if (lines != 0 && !in_range(lines, 10, 128)) return false;
    settings.page_length_given = lines != 0;
    if (lines != 0)
        settings.page_length = lines;
    else
        settings.page_length = options.has_switch('L') ? kLandscapeLines : kPortraitLines;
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

// The layout options, each against its own range; the refusal of the
// first that cannot be taken, in the order W, S, E.
Refusal read_layout(const ScannedOptions& options, JobSettings& settings) {
    if (!read_size(options.value('W'), settings.column_width)) return Refusal::column_width;
    if (!read_size(options.value('S'), settings.line_spacing)) return Refusal::line_spacing;
    if (options.given('E') && !read_margins(options.value('E'), settings.margins))
        return Refusal::margins;
    settings.turned_right = options.has_switch('R');
    settings.spooler_turns = options.has_switch('O');
    if (settings.turned_right) settings.landscape = true;
    return Refusal::none;
}

bool wants_layout(const ScannedOptions& options) {
    return options.given('W') || options.given('S') || options.given('E') ||
           options.has_switch('R') || options.has_switch('O');
}

// The structured job's switches and its paper: M= by name or size, else
// the system's. Refused, with the name or the system's paper file, when
// there is no paper to take.
Refusal read_structure(const ScannedOptions& options, OptionsResult& result) {
    JobSettings& settings = result.settings;
    settings.title_given = options.given('H');
    settings.title = std::string(options.value('H'));
    settings.header = settings.title_given || options.has_switch('H');
    const bool paper_given = options.given('M');
    settings.structured =
        settings.header || paper_given || options.has_switch('D') || wants_layout(options);
    if (!settings.structured) return Refusal::none;
    if (paper_given) {
        const std::string_view name = options.value('M');
        const std::optional<PaperSize> paper = paper_from_option(name);
        if (!paper) {
            result.unknown_paper = std::string(name);
            return Refusal::paper;
        }
        settings.paper = *paper;
        return Refusal::none;
    }
    SystemPaper system = system_paper();
    if (!system.unreadable_file.empty()) {
        result.paper_file = std::move(system.unreadable_file);
        return Refusal::paper_file;
    }
    if (!system.paper) {
        result.unknown_paper = std::move(system.unknown_name);
        return Refusal::paper;
    }
    settings.paper = *system.paper;
    return Refusal::none;
}

// The checks after the scan, in their order; the first refusal ends them.
Refusal read_values(const ScannedOptions& options, OptionsResult& result) {
    JobSettings& settings = result.settings;
    if (!read_tab(options, settings)) return Refusal::tab;
    if (!read_font(options, settings)) return Refusal::font;
    if (!read_size(options.value('P'), settings.point_size)) return Refusal::point_size;
    if (!read_page_length(options, settings)) return Refusal::page_length;
    settings.landscape = options.has_switch('L');
    settings.compressed = options.has_switch('C');
    settings.utf8 = options.has_switch('U');
    settings.ctrl_z_is_text = options.has_switch('Z');
    if (const Refusal refusal = read_layout(options, settings); refusal != Refusal::none)
        return refusal;
    return read_structure(options, result);
}

}  // namespace

std::string_view find_value_option(char letter, ArgumentList args) {
    return scan(args).value(letter);
}

bool has_switch(char letter, ArgumentList args) {
    return scan(args).has_switch(letter);
}

OptionsResult read_options(ArgumentList command_line) {
    // Only what follows the two file names is an option, so that a path such
    // as /lib/os-release or /cx/out.ps, or a file named F=9, is never one.
    const ArgumentList args =
        command_line.size() > kFirstOption ? command_line.subspan(kFirstOption) : ArgumentList{};
    const ScannedOptions options = scan(args);
    // A stray word (a third name from a glob, a typo) would otherwise be
    // ignored and the run would write over a file the user meant to read.
    if (options.stray != nullptr) return unknown(options.stray);
    OptionsResult result;
    if (const Refusal refusal = read_values(options, result); refusal != Refusal::none) {
        // Only the refusal and what it names go back, not half-read settings.
        OptionsResult refusal_result = refused(refusal);
        refusal_result.unknown_paper = std::move(result.unknown_paper);
        refusal_result.paper_file = std::move(result.paper_file);
        return refusal_result;
    }
    return result;
}
