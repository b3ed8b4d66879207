// vantrel.exe started by a Windows parent without some of its standard
// handles, which no shell of Linux can do under Wine: the missing stream
// is refused by "-" and takes no file that the run opens.
#include <windows.h>
//
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/byte_strings.h"
#include "tests/support/console_texts.h"
#include "tests/support/temp_dir.h"
#include "tests/support/worked_examples.h"

namespace {

struct Handles {
    HANDLE input = nullptr;
    HANDLE output = nullptr;
};

// An inheritable handle on a file that the child writes, or reads.
HANDLE inheritable(const std::string& path, bool writing) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileA(path.c_str(), writing ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       writing ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs the program in `dir` with exactly `handles` (null ones missing, and
// no standard error); returns its exit status.
DWORD run_with(const std::string& dir, const std::string& args, const Handles& handles) {
    std::string command = "\"" + std::string(VANTREL_BINARY) + "\" " + args;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = handles.input;
    startup.hStdOutput = handles.output;
    startup.hStdError = nullptr;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, dir.c_str(),
                        &startup, &process))
        return 0xFFFFFFFF;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0xFFFFFFFF;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status;
}

class MissingStandardHandles : public testing::Test {
   protected:
    void SetUp() override {
        std::filesystem::copy_file(
            std::filesystem::path(VANTREL_BINARY).parent_path() / "POSTSCRI.DLD",
            dir_.file("POSTSCRI.DLD"));
        write_file(dir_.file("in.txt"), examples::kFirstInput);
    }

    TempDir dir_;
};

TEST_F(MissingStandardHandles, MissingInputIsRefusedAsDash) {
    const HANDLE console = inheritable(dir_.file("console.txt"), true);
    ASSERT_NE(INVALID_HANDLE_VALUE, console);
    EXPECT_EQ(1U, run_with(dir_.path(), "- out.ps", {nullptr, console}));
    CloseHandle(console);
    EXPECT_BYTES_EQ(console_cannot_open_input("-"), read_file(dir_.file("console.txt")));
    EXPECT_FALSE(file_exists(dir_.file("out.ps")));
}

// The job still goes to its file; the console text goes nowhere.
TEST_F(MissingStandardHandles, MissingOutputTakesNoFile) {
    const HANDLE input = inheritable(dir_.file("in.txt"), false);
    ASSERT_NE(INVALID_HANDLE_VALUE, input);
    EXPECT_EQ(0U, run_with(dir_.path(), "- out.ps", {input, nullptr}));
    CloseHandle(input);
    const std::string job = read_file(dir_.file("out.ps"));
    EXPECT_NE(std::string::npos, job.find(examples::kFirstBody));
    EXPECT_EQ(1U, run_with(dir_.path(), "in.txt -", {nullptr, nullptr}));
}

}  // namespace
