// The Windows half of the platform layer where it differs from POSIX:
// folder separators, DOS device names, the paper of the locale, the
// wide command line.
#include <gtest/gtest.h>

#include <string>

#include "app/process_platform.h"
#include "app/prolog_path.h"
#include "job/io/long_path_windows.h"
#include "job/io/platform.h"
#include "options/locale_paper.h"

namespace {

// The prolog lies beside the program whichever separator its path uses.
TEST(PlatformWindows, PrologPathIsBesideTheProgram) {
    const struct {
        const char* program;
        const char* prolog;
    } cases[] = {
        {"C:\\TOOLS\\VANTREL.EXE", "C:\\TOOLS\\POSTSCRI.DLD"},
        {"C:/tools/vantrel.exe", "C:/tools/POSTSCRI.DLD"},
        {"\\\\server\\share\\vantrel.exe", "\\\\server\\share\\POSTSCRI.DLD"},
        {"C:VANTREL.EXE", "C:POSTSCRI.DLD"},
        {"VANTREL.EXE", "POSTSCRI.DLD"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.prolog, prolog_path_for(c.program)) << c.program;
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
        EXPECT_EQ(0, close_file(out.file));
        const Opened in = open_file(name, OpenMode::read);
        ASSERT_NE(kNoFile, in.file) << name;
        unsigned char buffer[4];
        EXPECT_EQ(0, read_some(in.file, buffer, sizeof buffer)) << name;
        EXPECT_EQ(0, close_file(in.file));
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

// A name whose full path reaches MAX_PATH gets the \\?\ form of that full
// path, as the system would resolve it; every other name stays as typed,
// so that the system reads it as it always has. 259 characters and the
// end of the string fit MAX_PATH; 260 do not.
TEST(PlatformWindows, LongNamesTakeTheExtendedForm) {
    const std::wstring folder(250, L'd');
    const std::wstring fits = L"C:\\" + folder + L"\\a.txt";  // 259 characters
    const std::wstring long_name = L"C:\\" + folder + L"\\ab.txt";
    const struct {
        std::wstring name;
        std::wstring form;
    } cases[] = {
        {L"C:\\short\\name.txt", L"C:\\short\\name.txt"},
        {L"c:/short/../name.txt", L"c:/short/../name.txt"},
        {L"name.txt", L"name.txt"},
        {fits, fits},
        {long_name, L"\\\\?\\" + long_name},
        {L"C:/" + folder + L"/sub/../ab.txt", L"\\\\?\\" + long_name},
        {L"C:\\" + folder + L"\\.\\ab.txt", L"\\\\?\\" + long_name},
        {L"\\\\server\\share\\" + folder, L"\\\\?\\UNC\\server\\share\\" + folder},
        {L"\\\\?\\" + long_name, L"\\\\?\\" + long_name},
        {L"NUL", L"NUL"},
        {L"C:\\" + folder + L"\\NUL", L"C:\\" + folder + L"\\NUL"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.form, long_path_form(c.name)) << c.name.size() << " characters";
    }
    // A short name in a long current folder.
    const std::wstring relative = L"x\\" + folder + L"\\ab.txt";
    const std::wstring form = long_path_form(relative);
    EXPECT_TRUE(form.starts_with(L"\\\\?\\")) << form.size();
    EXPECT_TRUE(form.ends_with(relative.substr(1))) << form.size();
}

}  // namespace
