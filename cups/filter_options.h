#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One job option as CUPS hands it over in the filter's fifth argument.
struct CupsOption {
    std::string name;
    std::string value;
};

// Splits the options argument the way CUPS writes it: blank-separated
// `name=value` pairs, values quoted with ' or " or escaped with \, a
// `{...}` collection kept whole, a bare `name` meaning "true" and a bare
// `noname` meaning name "false". A later option of the same name replaces
// an earlier one, whatever the letters' case.
std::vector<CupsOption> parse_cups_options(std::string_view text);

// The value of option `name` (any case), if it was given.
std::optional<std::string> find_cups_option(const std::vector<CupsOption>& options,
                                            std::string_view name);

// The vantrel switches for a job with these options: /U and /T always,
// /L for landscape, /C for 15 or more characters per inch.
std::vector<std::string> vantrel_switches(const std::vector<CupsOption>& options);
