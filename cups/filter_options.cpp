#include "cups/filter_options.h"

#include <algorithm>
#include <charconv>
#include <cstddef>

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

// Reads past a quoted run that starts at `at`, appending its text; a
// backslash inside takes the next byte as it is.
std::size_t read_quoted(std::string_view text, std::size_t at, std::string& value) {
    const char quote = text[at++];
    while (at < text.size() && text[at] != quote) {
        if (text[at] == '\\' && at + 1 < text.size()) ++at;
        value += text[at++];
    }
    return at < text.size() ? at + 1 : at;
}

// A collection keeps its braces and everything inside them as they are;
// braces inside quotes do not count.
std::size_t read_collection(std::string_view text, std::size_t at, std::string& value) {
    int depth = 0;
    char quote = 0;
    while (at < text.size()) {
        const char c = text[at++];
        value += c;
        if (quote != 0) {
            if (c == '\\' && at < text.size()) value += text[at++];
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            break;
        }
    }
    return at;
}

std::size_t read_value(std::string_view text, std::size_t at, std::string& value) {
    if (at < text.size() && text[at] == '{') return read_collection(text, at, value);
    while (at < text.size() && !is_blank(text[at])) {
        if (text[at] == '"' || text[at] == '\'') {
            at = read_quoted(text, at, value);
        } else {
            if (text[at] == '\\' && at + 1 < text.size()) ++at;
            value += text[at++];
        }
    }
    return at;
}

void add_option(std::vector<CupsOption>& options, CupsOption option) {
    for (CupsOption& known : options) {
        if (same_name(known.name, option.name)) {
            known.value = std::move(option.value);
            return;
        }
    }
    options.push_back(std::move(option));
}

bool is_false(std::string_view value) {
    return same_name(value, "false") || same_name(value, "no") || same_name(value, "off");
}

// A number such as 10, 16.67 or 17; anything else is no number.
std::optional<double> read_number(std::string_view text) {
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

bool wants_landscape(const std::vector<CupsOption>& options) {
    const std::optional<std::string> landscape = find_cups_option(options, "landscape");
    if (landscape && !is_false(*landscape)) return true;
    // 4 is landscape, 5 reverse landscape.
    const std::optional<std::string> orientation =
        find_cups_option(options, "orientation-requested");
    return orientation && (*orientation == "4" || *orientation == "5");
}

bool wants_compressed(const std::vector<CupsOption>& options) {
    const std::optional<std::string> cpi = find_cups_option(options, "cpi");
    if (!cpi) return false;
    const std::optional<double> number = read_number(*cpi);
    return number && *number >= 15.0;
}

}  // namespace

std::vector<CupsOption> parse_cups_options(std::string_view text) {
    std::vector<CupsOption> options;
    std::size_t at = 0;
    while (true) {
        while (at < text.size() && is_blank(text[at])) ++at;
        if (at == text.size()) break;
        const std::size_t start = at;
        while (at < text.size() && text[at] != '=' && !is_blank(text[at])) ++at;
        CupsOption option{std::string(text.substr(start, at - start)), ""};
        if (at < text.size() && text[at] == '=') {
            at = read_value(text, at + 1, option.value);
        } else if (option.name.size() > 2 && same_name(option.name.substr(0, 2), "no")) {
            option = {option.name.substr(2), "false"};
        } else {
            option.value = "true";
        }
        add_option(options, std::move(option));
    }
    return options;
}

std::optional<std::string> find_cups_option(const std::vector<CupsOption>& options,
                                            std::string_view name) {
    for (const CupsOption& option : options) {
        if (same_name(option.name, name)) return option.value;
    }
    return std::nullopt;
}

std::vector<std::string> vantrel_switches(const std::vector<CupsOption>& options) {
    // CUPS hands text over as UTF-8 and expects tab stops every 8 columns.
    std::vector<std::string> switches = {"/U", "/T"};
    if (wants_landscape(options)) switches.push_back("/L");
    if (wants_compressed(options)) switches.push_back("/C");
    return switches;
}
