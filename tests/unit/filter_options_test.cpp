// The CUPS options argument as the filter reads it, and the switches it
// asks vantrel for.
#include "cups/filter_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string listed(const std::vector<CupsOption>& options) {
    std::string text;
    for (const CupsOption& option : options) text += "[" + option.name + "=" + option.value + "]";
    return text;
}

std::string joined(const std::vector<std::string>& switches) {
    std::string text;
    for (const std::string& s : switches) text += (text.empty() ? "" : " ") + s;
    return text;
}

struct ParseCase {
    const char* options;
    const char* parsed;
};

TEST(CupsOptions, SplitsAsCupsWritesThem) {
    const ParseCase cases[] = {
        {"", ""},
        {"  \t ", ""},
        {"landscape", "[landscape=true]"},
        {"nolandscape", "[landscape=false]"},
        {"no", "[no=true]"},
        {"cpi=17 lpi=8", "[cpi=17][lpi=8]"},
        {"  cpi=17\tlpi=8  ", "[cpi=17][lpi=8]"},
        {"job-name='my report' x=\"a b\"", "[job-name=my report][x=a b]"},
        {"a=it\\'s b=c\\ d", "[a=it's][b=c d]"},
        {"a='q\\'x' b", "[a=q'x][b=true]"},
        {"a=", "[a=]"},
        {"media-col={media-size={x-dimension=21000 y-dimension=29700}} landscape",
         "[media-col={media-size={x-dimension=21000 y-dimension=29700}}][landscape=true]"},
        {"c={a='}' b=landscape} cpi=20", "[c={a='}' b=landscape}][cpi=20]"},
        // A later option replaces an earlier one, whatever the case.
        {"cpi=10 CPI=17", "[cpi=17]"},
        {"landscape nolandscape", "[landscape=false]"},
        // An unfinished quote or collection takes the rest.
        {"a='open b=c", "[a=open b=c]"},
        {"a={b", "[a={b]"},
    };
    for (const ParseCase& c : cases)
        EXPECT_EQ(c.parsed, listed(parse_cups_options(c.options))) << c.options;
}

struct SwitchCase {
    const char* options;
    const char* switches;
};

TEST(CupsOptions, MapOntoVantrelSwitches) {
    const SwitchCase cases[] = {
        {"", "/U /T"},
        {"landscape", "/U /T /L"},
        {"landscape=true", "/U /T /L"},
        {"Landscape=yes", "/U /T /L"},
        {"nolandscape", "/U /T"},
        {"landscape=false", "/U /T"},
        {"landscape=OFF", "/U /T"},
        {"landscape=no", "/U /T"},
        {"orientation-requested=3", "/U /T"},
        {"orientation-requested=4", "/U /T /L"},
        {"orientation-requested=5", "/U /T /L"},
        {"orientation-requested=6", "/U /T"},
        {"orientation-requested=45", "/U /T"},
        {"cpi=10", "/U /T"},
        {"cpi=14.99", "/U /T"},
        {"cpi=15", "/U /T /C"},
        {"cpi=16.67", "/U /T /C"},
        {"cpi=15cm", "/U /T"},
        {"cpi=", "/U /T"},
        {"cpi=abc", "/U /T"},
        {"cpi=17 orientation-requested=4", "/U /T /L /C"},
        // Only whole options count, not the text inside other ones.
        {"title=landscape job-name='cpi=20'", "/U /T"},
        {"media-col={landscape cpi=20}", "/U /T"},
        // The options never become file names or values of vantrel's own.
        {"L=10 /C T=9", "/U /T"},
    };
    for (const SwitchCase& c : cases)
        EXPECT_EQ(c.switches, joined(vantrel_switches(parse_cups_options(c.options)))) << c.options;
}

}  // namespace
