/*
 * Measures the resolved full path, not the name given, since a short relative name can pass the
 * limit in a deep folder.
 */
#include "job/io/long_path_windows.h"

#include <windows.h>

#include <string_view>

namespace {

constexpr std::wstring_view kExtended = L"\\\\?\\";
constexpr std::wstring_view kDevice = L"\\\\.\\";
constexpr std::wstring_view kUncStart = L"\\\\";
constexpr std::wstring_view kExtendedUnc = L"\\\\?\\UNC\\";

// The full path, as the system resolves `name` against the current
// folders of the drives; empty when it cannot.
std::wstring full_path(const std::wstring& name) {
    const DWORD size = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (size == 0) return {};
    std::wstring full(size, L'\0');
    const DWORD n = GetFullPathNameW(name.c_str(), size, full.data(), nullptr);
    // On success the count leaves out the closing null that `size` includes, so `n >= size` means
    // the path grew between the calls.
    if (n == 0 || n >= size) return {};
    full.resize(n);
    return full;
}

}  // namespace

std::wstring long_path_form(const std::wstring& name) {
    const std::wstring full = full_path(name);
    // A failed lookup gives an empty path, which also returns `name` unchanged here.
    if (full.size() < MAX_PATH) return name;
    const std::wstring_view path = full;
    if (path.starts_with(kExtended) || path.starts_with(kDevice)) return name;
    // The prefix replaces both leading backslashes: \\server\share\a becomes
    // \\?\UNC\server\share\a.
    if (path.starts_with(kUncStart)) return std::wstring(kExtendedUnc).append(path.substr(2));
    return std::wstring(kExtended).append(path);
}
