#include "options/option_reader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "job/setting_limits.h"
#include "options/number_reading.h"
#include "options/paper_lookup.h"

namespace {

constexpr std::string_view kTenBlanks = "          ";
constexpr std::int16_t kDefaultTab = 3;
constexpr std::int16_t kDefaultFont = 1;
constexpr auto kMinPointSize = static_cast<float>(setting_limits::kLeastSize);
constexpr auto kMaxPointSize = static_cast<float>(setting_limits::kMostSize);  // 99.98999786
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
    'N',  // line numbers; implies /D
    'B',  // IN.TXT is a list of inputs, one name a line; implies /D
    'I',  // the VANTREL variable is not read; on the command line only
};

// The switch that keeps the environment's options out of a run.
constexpr char kIgnoreEnvironment = 'I';

// The value options: the letter in either case, "=" and the value.
// H= is the header's title (and implies /H), M= the paper (and implies /D).
// W= (column width), S= (line spacing) and E= (margins) imply /D, as do
// C= (text columns on a sheet) and N= (a number on every n-th line, which
// implies /N).
constexpr char kValueLetters[] = {'T', 'F', 'P', 'L', 'H', 'M', 'W', 'S', 'E', 'C', 'N'};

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

// Where the options of a scan come from: the command line, or the
// VANTREL variable, where the switch that ignores it means nothing.
enum class Source { command_line, environment };

bool is_known_option(std::string_view text, Source source) {
    if (text.size() < 2) return false;
    if (text[0] == '/')
        return is_one_of(text[1], kSwitchLetters) &&
               !(source == Source::environment && upper(text[1]) == kIgnoreEnvironment);
    return text[1] == '=' && is_one_of(text[0], kValueLetters);
}

ScannedOptions scan(ArgumentList args, Source source = Source::command_line) {
    ScannedOptions options;
    for (const char* arg : args) {
        const std::string_view text(arg);
        if (options.stray == nullptr && !is_known_option(text, source)) options.stray = arg;
        if (text.size() < 2) continue;
        const char second = upper(text[1]);
        if (text[0] == '/' && is_letter(second)) options.switches[letter_index(second)] = true;
        const char first = upper(text[0]);
        if (text[1] == '=' && is_letter(first) && options.values[letter_index(first)] == nullptr)
            options.values[letter_index(first)] = arg;
    }
    return options;
}

// The options of a run whose environment gave `defaults`: every switch of
// either, and each value option from the command line where it has one.
ScannedOptions merged(const ScannedOptions& command_line, const ScannedOptions& defaults) {
    ScannedOptions options = command_line;
    for (std::size_t i = 0; i < options.values.size(); ++i) {
        if (options.values[i] == nullptr) options.values[i] = defaults.values[i];
        options.switches[i] = options.switches[i] || defaults.switches[i];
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
    if (tab != 0 && !in_range(tab, setting_limits::kLeastTabFill, setting_limits::kMostTabFill))
        return false;
    settings.tab_fill =
        kTenBlanks.substr(0, static_cast<std::size_t>(tab != 0 ? tab : kDefaultTab));
    // With /T the same value is the distance of the tab stops.
    if (options.has_switch('T')) settings.tab_stop_width = tab != 0 ? tab : kDefaultTabStop;
    return true;
}

bool read_font(const ScannedOptions& options, JobSettings& settings) {
    const std::int16_t font = read_int16(options.value('F'));
    if (!in_range(font, 0, setting_limits::kMostFont)) return false;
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
    if (lines != 0 && !in_range(lines, setting_limits::kLeastLines, setting_limits::kMostLines))
        return false;
    settings.page_length_given = lines != 0;
    if (lines != 0)
        settings.page_length = lines;
    else
        settings.page_length = options.has_switch('L') ? kLandscapeLines : kPortraitLines;
    return true;
}

// A whole number of digits only, up to `most`: what the options newer
// than the classic ones take, so that a typo is never read as a number.
std::optional<int> read_whole(std::string_view digits, int most) {
    if (digits.empty()) return std::nullopt;
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = std::min(value * 10 + (c - '0'), most + 1);  // no overflow
    }
    if (value > most) return std::nullopt;
    return value;
}

// One margin: whole points, 18 to 9999, in four digits at most.
std::optional<int> read_margin(std::string_view digits) {
    static_assert(setting_limits::kMostMargin == 9999);
    if (digits.size() > 4) return std::nullopt;
    const std::optional<int> value = read_whole(digits, setting_limits::kMostMargin);
    if (!value || *value < setting_limits::kLeastMargin) return std::nullopt;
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

// The options of listings: columns, line numbers, a list of inputs.
bool wants_listing(const ScannedOptions& options) {
    return options.given('C') || options.given('N') || options.has_switch('N') ||
           options.has_switch('B');
}

// C=: 1 to 4 text columns on a sheet, 0 for one.
bool read_columns(const ScannedOptions& options, JobSettings& settings) {
    if (!options.given('C')) return true;
    const std::optional<int> columns = read_whole(options.value('C'), setting_limits::kMostColumns);
    if (!columns) return false;
    settings.columns = *columns != 0 ? *columns : 1;
    return true;
}

// /N numbers every line of the text; N= every n-th (1 to 9999, 0 for every
// line) and implies /N.
bool read_line_numbers(const ScannedOptions& options, JobSettings& settings) {
    settings.line_numbers = options.has_switch('N') || options.given('N');
    if (!options.given('N')) return true;
    const std::optional<int> step =
        read_whole(options.value('N'), setting_limits::kMostNumberEvery);
    if (!step) return false;
    settings.number_every = *step != 0 ? *step : 1;
    return true;
}

// The listing options, after every classic one: the refusal of the first
// that cannot be taken, in the order C, N.
Refusal read_listing(const ScannedOptions& options, JobSettings& settings) {
    if (!read_columns(options, settings)) return Refusal::columns;
    if (!read_line_numbers(options, settings)) return Refusal::number_every;
    settings.input_list = options.has_switch('B');
    return Refusal::none;
}

// Whether the values are read for a run, when the system's paper counts,
// or only each against its own range, as the environment's are.
enum class Reading { run, ranges_only };

// The structured job's switches and its paper: M= by name or size, else
// the system's. Refused, with the name or the system's paper file, when
// there is no paper to take.
Refusal read_structure(const ScannedOptions& options, Reading reading, OptionsResult& result) {
    JobSettings& settings = result.settings;
    settings.title_given = options.given('H');
    settings.title = std::string(options.value('H'));
    settings.header = settings.title_given || options.has_switch('H');
    const bool paper_given = options.given('M');
    settings.structured = settings.header || paper_given || options.has_switch('D') ||
                          wants_layout(options) || wants_listing(options);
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
    if (reading == Reading::ranges_only) return Refusal::none;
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
Refusal read_values(const ScannedOptions& options, Reading reading, OptionsResult& result) {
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
    if (const Refusal refusal = read_structure(options, reading, result); refusal != Refusal::none)
        return refusal;
    return read_listing(options, settings);
}

// Only the refusal and what it names go back, not half-read settings.
OptionsResult refusal_of(Refusal refusal, OptionsResult& read) {
    OptionsResult result = refused(refusal);
    result.unknown_paper = std::move(read.unknown_paper);
    result.paper_file = std::move(read.paper_file);
    return result;
}

OptionsResult from_environment(OptionsResult result, const char* entry) {
    result.environment_entry = entry;
    return result;
}

// The value option whose value a refusal is about; 0 for the others.
char value_letter(Refusal refusal) {
    switch (refusal) {
        case Refusal::tab:
            return 'T';
        case Refusal::font:
            return 'F';
        case Refusal::point_size:
            return 'P';
        case Refusal::page_length:
            return 'L';
        case Refusal::column_width:
            return 'W';
        case Refusal::line_spacing:
            return 'S';
        case Refusal::margins:
            return 'E';
        case Refusal::paper:
            return 'M';
        case Refusal::columns:
            return 'C';
        case Refusal::number_every:
            return 'N';
        case Refusal::none:
        case Refusal::unknown_option:
        case Refusal::paper_file:
            break;
    }
    return 0;
}

}  // namespace

std::string_view find_value_option(char letter, ArgumentList args) {
    return scan(args).value(letter);
}

bool has_switch(char letter, ArgumentList args) {
    return scan(args).has_switch(letter);
}

std::vector<std::string> environment_options(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n";
    std::vector<std::string> entries;
    for (std::size_t start = text.find_first_not_of(kBlanks); start != std::string_view::npos;) {
        const std::size_t end = text.find_first_of(kBlanks, start);
        entries.emplace_back(text.substr(start, end - start));
        start = text.find_first_not_of(kBlanks, end == std::string_view::npos ? text.size() : end);
    }
    return entries;
}

OptionsResult read_options(ArgumentList command_line, ArgumentList environment) {
    // Only what follows the two file names is an option, so that a path such
    // as /lib/os-release or /cx/out.ps, or a file named F=9, is never one.
    const ArgumentList args =
        command_line.size() > kFirstOption ? command_line.subspan(kFirstOption) : ArgumentList{};
    const ScannedOptions typed = scan(args);
    const bool read_environment = !environment.empty() && !typed.has_switch(kIgnoreEnvironment);
    const ScannedOptions defaults =
        read_environment ? scan(environment, Source::environment) : ScannedOptions{};
    if (read_environment) {
        // A bad entry is refused whether or not the command line overrides
        // it: the variable is set once and must not fail only now and then.
        if (defaults.stray != nullptr)
            return from_environment(unknown(defaults.stray), defaults.stray);
        OptionsResult checked;
        if (const Refusal refusal = read_values(defaults, Reading::ranges_only, checked);
            refusal != Refusal::none)
            return from_environment(refusal_of(refusal, checked),
                                    defaults.argument(value_letter(refusal)));
    }
    // A stray word (a third name from a glob, a typo) would otherwise be
    // ignored and the run would write over a file the user meant to read.
    if (typed.stray != nullptr) return unknown(typed.stray);
    const ScannedOptions options = read_environment ? merged(typed, defaults) : typed;
    OptionsResult result;
    if (const Refusal refusal = read_values(options, Reading::run, result);
        refusal != Refusal::none) {
        OptionsResult refusal_result = refusal_of(refusal, result);
        const char letter = value_letter(refusal);
        const char* entry = options.argument(letter);
        if (entry != nullptr && entry == defaults.argument(letter))
            return from_environment(std::move(refusal_result), entry);
        return refusal_result;
    }
    return result;
}
