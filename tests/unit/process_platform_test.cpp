// The process's own calls on every system: the local time that dates a
// header, and the program's own path that the prolog is found beside.
#include "app/process_platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(PlatformProgram, LocalTimeOfAKnownDay) {
    std::tm local{};
    ASSERT_TRUE(local_time(std::time_t{86400} * 365, local));  // 1971-01-01 00:00 UTC
    EXPECT_TRUE(local.tm_year == 70 || local.tm_year == 71) << local.tm_year;
}

TEST(PlatformProgram, OwnPathNamesTheTestProgram) {
    const std::string own = own_program_path("ignored");
    const std::size_t separator = last_separator(own);
    ASSERT_NE(std::string::npos, separator) << own;
    EXPECT_TRUE(std::filesystem::path(own).is_absolute()) << own;
    EXPECT_NE(std::string::npos, own.find("vantrel_tests", separator)) << own;
}

}  // namespace
