// The Windows half of the process's own calls.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "app/process_platform.h"

namespace {

std::string to_utf8(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), n, nullptr, nullptr);
    return text;
}

}  // namespace

// The command line as the caller typed it, split the way every Windows
// program splits it; the narrow argv of the C runtime would have gone
// through the ANSI code page and lost what it cannot hold.
std::vector<std::string> program_arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> args;
    args.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) args.push_back(to_utf8(wide[i]));
    LocalFree(wide);
    return args;
}

std::string own_program_path(const char* argv0) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), size);
        if (n == 0) break;
        if (n < size) return to_utf8(std::wstring_view(buffer.data(), n));
        buffer.resize(buffer.size() * 2);
    }
    return argv0 == nullptr ? std::string() : std::string(argv0);
}

std::size_t last_separator(std::string_view path) {
    return path.find_last_of("\\/:");
}

// From the wide environment, as the arguments are read, so that a value
// keeps what the ANSI code page cannot hold.
std::string environment_value(std::string_view name) {
    const std::wstring wide_name(name.begin(), name.end());
    const DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    const DWORD n = GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
    if (n == 0 || n >= size) return {};
    return to_utf8(std::wstring_view(value.data(), n));
}

bool local_time(std::time_t when, std::tm& local) {
    return localtime_s(&local, &when) == 0;
}

void prepare_process() {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

void allow_open_files() {}
