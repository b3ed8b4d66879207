/*
 * Pins down where the prolog is looked for on POSIX: the program's path, cut after its last slash,
 * plus the prolog's name.
 */
#include "app/prolog_path.h"

#include <gtest/gtest.h>

namespace {

// A backslash is an ordinary character here, so "tools/my\vantrel" is cut after "tools/".
TEST(PrologPath, ReplacesTheProgramNameAfterTheLastSeparator) {
    const struct {
        const char* program;
        const char* prolog;
    } cases[] = {
        {"/usr/lib/vantrel/vantrel", "/usr/lib/vantrel/POSTSCRI.DLD"},
        {"./vantrel", "./POSTSCRI.DLD"},
        {"C:\\TOOLS\\VANTREL.EXE", "POSTSCRI.DLD"},
        {"tools/my\\vantrel", "tools/POSTSCRI.DLD"},
        {"/odd\\dir/x", "/odd\\dir/POSTSCRI.DLD"},
        {"/", "/POSTSCRI.DLD"},
        {"vantrel", "POSTSCRI.DLD"},
        {"", "POSTSCRI.DLD"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.prolog, prolog_path_for(c.program)) << c.program;
}

TEST(PrologPath, ProgramPathIsTheRunningExecutable) {
    // The argument has no slash, so an absolute result cannot be the argument echoed.
    const std::string path = program_path("ignored");
    EXPECT_EQ('/', path.front());
    EXPECT_NE(std::string::npos, path.find("vantrel_tests"));
}

}  // namespace
