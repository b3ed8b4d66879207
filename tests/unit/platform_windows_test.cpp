// The Windows half of the platform layer where it differs from POSIX:
// folder separators, DOS device names, the paper of the locale.
#include <gtest/gtest.h>

#include <string>

#include "job/io/platform.h"

namespace {

TEST(PlatformWindows, LastSeparatorTakesBothSlashesAndTheDrive) {
    const struct {
        const char* path;
        std::size_t separator;
    } cases[] = {
        {"C:\\TOOLS\\VANTREL.EXE", 8},
        {"C:/tools/vantrel.exe", 8},
        {"\\\\server\\share\\vantrel.exe", 14},
        {"tools\\sub/vantrel.exe", 9},
        {"C:VANTREL.EXE", 1},
        {"VANTREL.EXE", std::string::npos},
    };
    for (const auto& c : cases) EXPECT_EQ(c.separator, last_separator(c.path)) << c.path;
}

// NUL takes every byte and gives none back, as a device, whatever the
// current folder, and with any extension or folder in front of it.
TEST(PlatformWindows, NullDeviceIsADevice) {
    for (const char* name : {"NUL", "nul", "C:\\NUL"}) {
        const Opened out = open_file(name, OpenMode::write_existing);
        ASSERT_NE(kNoFile, out.file) << name;
        EXPECT_EQ(FileKind::character_device, file_info(out.file).kind) << name;
        EXPECT_FALSE(file_info(out.file).identity.valid) << name;
        const unsigned char bytes[] = "job";
        EXPECT_EQ(3, write_some(out.file, bytes, 3)) << name;
        EXPECT_TRUE(close_file(out.file));
        const Opened in = open_file(name, OpenMode::read);
        ASSERT_NE(kNoFile, in.file) << name;
        unsigned char buffer[4];
        EXPECT_EQ(0, read_some(in.file, buffer, sizeof buffer)) << name;
        EXPECT_TRUE(close_file(in.file));
    }
}

TEST(PlatformWindows, PaperOfTheLocaleIsLetterOrA4) {
    const std::string paper = locale_paper_name();
    EXPECT_TRUE(paper == "letter" || paper == "a4") << paper;
}

TEST(PlatformWindows, ArgumentsComeFromTheWideCommandLine) {
    char name[] = "narrow";
    char* argv[] = {name, nullptr};
    const std::vector<std::string> args = program_arguments(1, argv);
    ASSERT_FALSE(args.empty());
    EXPECT_NE(std::string::npos, args[0].find("vantrel_tests")) << args[0];
}

}  // namespace
