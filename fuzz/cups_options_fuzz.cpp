// Fuzzes the reading of the CUPS options argument, which comes from
// whoever submitted the job: every name is there once, and the options
// written back quoted read back the same; the switches are /U /T and at
// most /L and /C after them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cups/filter_options.h"

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    (void)std::fprintf(stderr, "cups options: %s\n", what);
    std::abort();
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowered(std::string text) {
    for (char& c : text) c = lower(c);
    return text;
}

std::string quoted(const std::string& value) {
    std::string text = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\') text += '\\';
        text += c;
    }
    return text + "\"";
}

void check_names(const std::vector<CupsOption>& options) {
    for (std::size_t i = 0; i < options.size(); ++i) {
        check(options[i].name.find_first_of(" \t\n\r\f\v=") == std::string::npos,
              "a name holds a blank or '='");
        for (std::size_t j = 0; j < i; ++j)
            check(lowered(options[i].name) != lowered(options[j].name), "a name twice");
    }
}

void check_round_trip(const std::vector<CupsOption>& options) {
    std::string text;
    for (const CupsOption& option : options) text += option.name + "=" + quoted(option.value) + " ";
    const std::vector<CupsOption> again = parse_cups_options(text);
    check(again.size() == options.size(), "written back, a different number of options");
    for (std::size_t i = 0; i < options.size() && i < again.size(); ++i) {
        check(again[i].name == options[i].name, "written back, a different name");
        check(again[i].value == options[i].value, "written back, a different value");
    }
}

void check_switches(const std::vector<std::string>& switches) {
    check(switches.size() >= 2 && switches[0] == "/U" && switches[1] == "/T", "no /U /T first");
    std::string rest;
    for (std::size_t i = 2; i < switches.size(); ++i) rest += switches[i];
    check(rest.empty() || rest == "/L" || rest == "/C" || rest == "/L/C", "unexpected switches");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<CupsOption> options = parse_cups_options(text);
    check_names(options);
    check_round_trip(options);
    check_switches(vantrel_switches(options));
    return 0;
}
