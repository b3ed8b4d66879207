// Fuzzes the mapping from a job's options, which come from whoever
// submitted the job, to vantrel's switches. The options are read by
// libcups as the filter reads them; every switch must be one that vantrel
// takes, with its value in range, whatever the options and the paper.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cups/cups_job.h"
#include "cups/filter_options.h"

namespace {

constexpr double kLeastWhite = 18.0;

void check(bool ok, const char* what, std::string_view the_switch = {}) {
    if (ok) return;
    (void)std::fprintf(stderr, "cups options: %s: %.*s\n", what,
                       static_cast<int>(the_switch.size()), the_switch.data());
    std::abort();
}

bool is_number(std::string_view text, double low, double high) {
    double number = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), number, std::chars_format::fixed);
    return error == std::errc() && end == text.data() + text.size() && number >= low &&
           number <= high;
}

bool is_margins(std::string_view text) {
    for (int side = 0; side < 4; ++side) {
        const std::size_t comma = text.find(',');
        if ((comma == std::string_view::npos) != (side == 3)) return false;
        const std::string_view digits = text.substr(0, comma);
        if (digits.find_first_not_of("0123456789") != std::string_view::npos ||
            !is_number(digits, kLeastWhite, 9999))
            return false;
        text = side == 3 ? std::string_view() : text.substr(comma + 1);
    }
    return true;
}

// A name first: "Executive" holds an x too.
bool is_paper(std::string_view text) {
    for (const char* name : {"A4", "Letter", "Legal", "A3", "A5", "Executive", "Tabloid"})
        if (text == name) return true;
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos) return false;
    const auto side = [](std::string_view digits) {
        return digits.find_first_not_of("0123456789") == std::string_view::npos &&
               is_number(digits, 72, 14400);
    };
    return side(text.substr(0, x)) && side(text.substr(x + 1));
}

void check_switch(std::string_view s, bool header) {
    if (s == "/L" || s == "/R" || s == "/O") return;
    if (s == "/H" || s.starts_with("H=")) return check(header, "a header not asked for", s);
    check(s.size() > 2 && s[1] == '=', "not a value option", s);
    const std::string_view value = s.substr(2);
    switch (s[0]) {
        case 'M':
            return check(is_paper(value), "a paper vantrel does not take", s);
        case 'E':
            return check(is_margins(value), "margins vantrel does not take", s);
        case 'W':
        case 'S':
        case 'P':
            return check(is_number(value, 1.0, 99.99), "a size out of range", s);
        default:
            check(false, "an unknown switch", s);
    }
}

void check_switches(const std::vector<std::string>& switches, bool header) {
    check(switches.size() >= 4 && switches[0] == "/D" && switches[1] == "/U" &&
              switches[2] == "/T" && switches[3] == "/Z",
          "no /D /U /T /Z first");
    for (std::size_t i = 4; i < switches.size(); ++i) check_switch(switches[i], header);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const ParsedOptions parsed(text.c_str());
    FilterJob job;
    job.options = layout_options(parsed);
    job.title = "title";
    const bool header = job.options.prettyprint.has_value();
    // No PPD: the paper, if any, from the media option; then a queue with a
    // printer's margins.
    job.paper = queue_paper(nullptr, parsed);
    check_switches(vantrel_switches(job).switches, header);
    job.paper = {true, "A4", 595, 842, 12, 20, 583, 812};
    check_switches(vantrel_switches(job).switches, header);
    return 0;
}
