// Fuzzes the option reader with arbitrary argument lists: it must either
// refuse the run for an argument after the file names that is no option,
// or with one of its four messages for an option that is there, or give
// settings inside their ranges.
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

struct Refusal {
    char letter;  // cppcheck-suppress unusedStructMember ; read through find_if's result
    std::string_view message;
};

constexpr Refusal kRefusals[] = {
    {'T', "\nTab setting must between 3 and 10\n"},
    {'F', "\nFont number must be between 1 and 3\n"},
    {'P', "\nPoint size must be between 1.00 and 99.99\n"},
    {'L', "\nPage length must be between 10 and 128\n"},
};

void check(bool ok, const char* what) {
    if (ok) return;
    (void)std::fprintf(stderr, "option reader: %s\n", what);
    std::abort();
}

// The program's path and the two file names never count as options.
constexpr std::size_t kFirstOption = 3;

bool has_value_option(char letter, const std::vector<std::string>& args) {
    if (args.size() <= kFirstOption) return false;
    return std::any_of(args.begin() + kFirstOption, args.end(), [letter](const std::string& arg) {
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
    const float size = settings.point_size;
    check(size == 0.0f || (size >= 1.0f && size <= 99.99f), "point size not 0 or 1 to 99.99");
    check(settings.page_length >= 10 && settings.page_length <= 128, "page length not 10 to 128");
    const std::int16_t stops = settings.tab_stop_width;
    check(stops == 0 || (stops >= 3 && stops <= 10), "tab stops not 0 or 3 to 10");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider fuzz(data, size);
    std::vector<std::string> args;
    while (fuzz.remaining_bytes() > 0 && args.size() < kMaxArguments)
        args.push_back(fuzz.ConsumeRandomLengthString(kMaxArgumentLength));
    std::vector<const char*> argv;
    argv.reserve(args.size());
    for (const std::string& arg : args) argv.push_back(arg.c_str());

    const OptionsResult result = read_options(ArgumentList(argv));
    if (result.unknown_option != nullptr) {
        check(!result.accepted && result.refusal.empty(), "unknown option with a message");
        const auto at = std::find(argv.begin(), argv.end(), result.unknown_option);
        check(at != argv.end() && at - argv.begin() >= static_cast<long>(kFirstOption),
              "unknown option that is no argument after the file names");
        return 0;
    }
    if (result.accepted) {
        check(result.refusal.empty(), "accepted with a message");
        check_settings(result.settings);
        return 0;
    }
    const auto* refusal =
        std::find_if(std::begin(kRefusals), std::end(kRefusals),
                     [&](const Refusal& r) { return r.message == result.refusal; });
    check(refusal != std::end(kRefusals), "refused with an unknown message");
    check(has_value_option(refusal->letter, args), "refused an option that is not there");
    return 0;
}
