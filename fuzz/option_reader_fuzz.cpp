// Fuzzes the option reader with arbitrary argument lists: it must either
// refuse the run for an argument after the file names that is no option,
// or for the bad value of one of the value options that is there, or
// give settings inside their ranges. Some of the arguments may stand in
// the environment's options (VANTREL) instead, whose refusals name them.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "options/option_reader.h"

namespace {

constexpr std::size_t kMaxArguments = 12;
constexpr std::size_t kMaxArgumentLength = 64;

// The value refusals and the letter of the option each one is for.
struct ValueRefusal {
    char letter;  // cppcheck-suppress unusedStructMember ; read through find_if's result
    Refusal refusal;
};

constexpr ValueRefusal kValueRefusals[] = {
    {'T', Refusal::tab},
    {'F', Refusal::font},
    {'P', Refusal::point_size},
    {'L', Refusal::page_length},
    {'W', Refusal::column_width},
    {'S', Refusal::line_spacing},
    {'E', Refusal::margins},
    // Only M= names a paper here: the system's, from /etc/papersize, is known.
    {'M', Refusal::paper},
    {'C', Refusal::columns},
    {'N', Refusal::number_every},
};

void check(bool ok, const char* what) {
    if (ok) return;
    (void)std::fprintf(stderr, "option reader: %s\n", what);
    std::abort();
}

// The program's path and the two file names never count as options.
constexpr std::size_t kFirstOption = 3;

bool has_value_option(char letter, const std::vector<std::string>& args, std::size_t first) {
    if (args.size() <= first) return false;
    return std::any_of(
        args.begin() + static_cast<long>(first), args.end(), [letter](const std::string& arg) {
            const std::string_view text(arg.c_str());  // as far as the program sees it
            return text.size() >= 2 && (text[0] == letter || text[0] == letter - 'A' + 'a') &&
                   text[1] == '=';
        });
}

void check_settings(const JobSettings& settings) {
    const std::size_t tab = settings.tab_fill.size();
    check(tab >= 3 && tab <= 10, "tab fill not 3 to 10 characters");
    check(settings.tab_fill.find_first_not_of(' ') == std::string::npos, "tab fill not blanks");
    check(settings.font_number >= 1 && settings.font_number <= 3, "font not 1 to 3");
    for (const float size : {settings.point_size, settings.column_width, settings.line_spacing})
        check(size == 0.0f || (size >= 1.0f && size <= 99.99f),
              "point size, column width or line spacing not 0 or 1 to 99.99");
    const SheetMargins& m = settings.margins;
    for (const int side : {m.left, m.right, m.top, m.bottom})
        check(side >= 18 && side <= 9999, "margin not 18 to 9999");
    check(settings.page_length >= 10 && settings.page_length <= 128, "page length not 10 to 128");
    const std::int16_t stops = settings.tab_stop_width;
    check(stops == 0 || (stops >= 3 && stops <= 10), "tab stops not 0 or 3 to 10");
    check(settings.columns >= 1 && settings.columns <= 4, "columns not 1 to 4");
    check(settings.number_every >= 1 && settings.number_every <= 9999,
          "line number interval not 1 to 9999");
    check(!(settings.columns > 1 || settings.line_numbers || settings.input_list) ||
              settings.structured,
          "a listing option without a structured job");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider fuzz(data, size);
    const std::size_t in_environment = fuzz.ConsumeIntegralInRange<std::size_t>(0, 4);
    std::vector<std::string> args;
    while (fuzz.remaining_bytes() > 0 && args.size() < kMaxArguments)
        args.push_back(fuzz.ConsumeRandomLengthString(kMaxArgumentLength));
    // The last arguments, if there are any beyond the file names, are the
    // environment's.
    const std::size_t split =
        args.size() > kFirstOption + in_environment ? args.size() - in_environment : args.size();
    std::vector<const char*> argv;
    argv.reserve(args.size());
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    const ArgumentList all(argv);
    const ArgumentList command_line = all.first(split);
    const ArgumentList environment = all.subspan(split);

    const OptionsResult result = read_options(command_line, environment);
    check((result.refusal == Refusal::unknown_option) == (result.unknown_option != nullptr),
          "an unknown option without its argument, or an argument with another refusal");
    if (result.environment_entry != nullptr)
        check(std::find(environment.begin(), environment.end(), result.environment_entry) !=
                  environment.end(),
              "a refusal named in the environment that is none of its entries");
    if (result.refusal == Refusal::unknown_option) {
        const auto at = std::find(argv.begin(), argv.end(), result.unknown_option);
        const bool typed = at - argv.begin() >= static_cast<long>(kFirstOption) &&
                           at - argv.begin() < static_cast<long>(split);
        check(at != argv.end() && (typed || result.environment_entry == result.unknown_option),
              "unknown option that is no argument after the file names nor the environment's");
        return 0;
    }
    if (result.refusal == Refusal::none) {
        check_settings(result.settings);
        return 0;
    }
    const auto* refusal =
        std::find_if(std::begin(kValueRefusals), std::end(kValueRefusals),
                     [&](const ValueRefusal& r) { return r.refusal == result.refusal; });
    check(refusal != std::end(kValueRefusals), "refused for no known reason");
    const std::vector<std::string> typed(args.begin(), args.begin() + static_cast<long>(split));
    const std::vector<std::string> defaults(args.begin() + static_cast<long>(split), args.end());
    check(result.environment_entry != nullptr
              ? has_value_option(refusal->letter, defaults, 0)
              : has_value_option(refusal->letter, typed, kFirstOption),
          "refused an option that is not there");
    return 0;
}
