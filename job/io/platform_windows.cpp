// The Windows half of the platform layer. Files are HANDLEs from
// CreateFileW and are read and written with ReadFile and WriteFile: no C
// runtime stream sits in between, so nothing is in text mode and every
// byte goes through as it is.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <string>
#include <string_view>

#include "job/io/long_path_windows.h"
#include "job/io/platform.h"

namespace {

HANDLE handle(NativeFile file) {
    return reinterpret_cast<HANDLE>(file);
}

NativeFile native(HANDLE h) {
    return reinterpret_cast<NativeFile>(h);
}

std::wstring to_wide(std::string_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), n);
    return wide;
}

// A name as the file calls take it, beyond MAX_PATH too.
std::wstring system_name(const char* name) {
    return long_path_form(to_wide(name));
}

DWORD creation_of(OpenMode mode) {
    switch (mode) {
        case OpenMode::read:
        case OpenMode::read_no_wait:  // a busy pipe fails the open; none waits
        case OpenMode::write_existing:
            return OPEN_EXISTING;
        case OpenMode::write_or_create:
            return OPEN_ALWAYS;  // an existing file keeps its attributes
        case OpenMode::create_new:
            return CREATE_NEW;
    }
    return OPEN_EXISTING;
}

OpenError open_error(DWORD error) {
    if (error == ERROR_FILE_NOT_FOUND) return OpenError::missing;
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return OpenError::exists;
    return OpenError::other;
}

// Every file is shared for reading, writing and deleting, so that a name
// open twice (input and output the same file) opens both times and the
// identity check, not a sharing error, decides.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Only a file on a disk has one: a device never does. The time of the last
// change comes in 100 ns steps from 1601 and goes in seconds from 1970.
FileIdentity identity_from(const BY_HANDLE_FILE_INFORMATION& info) {
    constexpr std::uint64_t kStepsPerSecond = 10'000'000;
    constexpr std::uint64_t kSecondsTo1970 = 11'644'473'600;
    const std::uint64_t written =
        (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
        info.ftLastWriteTime.dwLowDateTime;
    FileIdentity id;
    id.device = info.dwVolumeSerialNumber;
    id.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    id.regular = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    id.modified = static_cast<std::time_t>(written / kStepsPerSecond - kSecondsTo1970);
    id.valid = true;
    return id;
}

FileKind kind_of_character_device(HANDLE h) {
    DWORD mode = 0;
    if (GetConsoleMode(h, &mode) && (mode & ENABLE_LINE_INPUT) != 0) return FileKind::line_terminal;
    return FileKind::character_device;
}

DWORD std_handle_id(StandardStream stream) {
    switch (stream) {
        case StandardStream::input:
            return STD_INPUT_HANDLE;
        case StandardStream::output:
            return STD_OUTPUT_HANDLE;
        case StandardStream::error:
            return STD_ERROR_HANDLE;
    }
    return STD_ERROR_HANDLE;
}

// The errno value that stands for a failed write or close.
int error_number(DWORD error) {
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? ENOSPC : EIO;
}

// ReadFile and WriteFile take a 32-bit count.
DWORD chunk(std::size_t size) {
    return static_cast<DWORD>(std::min<std::size_t>(size, std::numeric_limits<DWORD>::max()));
}

}  // namespace

Opened open_file(const char* name, OpenMode mode) {
    const bool reading = mode == OpenMode::read || mode == OpenMode::read_no_wait;
    const DWORD access = reading ? GENERIC_READ : GENERIC_WRITE;
    const HANDLE h = CreateFileW(system_name(name).c_str(), access, kShareAll, nullptr,
                                 creation_of(mode), FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {kNoFile, open_error(GetLastError())};
    return {native(h), OpenError::none};
}

// A pipe whose writer has gone reports a broken pipe: that is its end.
std::ptrdiff_t read_some(NativeFile file, unsigned char* data, std::size_t size) {
    DWORD n = 0;
    if (ReadFile(handle(file), data, chunk(size), &n, nullptr))
        return static_cast<std::ptrdiff_t>(n);
    const DWORD error = GetLastError();
    return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF ? 0 : -1;
}

// A console shows bytes in its own code page. Text beyond ASCII that is
// UTF-8 (a file name as typed, in a message) goes to it as UTF-16, so that
// it shows as typed; every other byte goes as it is.
bool wrote_to_console(HANDLE h, const unsigned char* data, std::size_t size) {
    DWORD mode = 0;
    if (GetFileType(h) != FILE_TYPE_CHAR || !GetConsoleMode(h, &mode)) return false;
    const auto* text = reinterpret_cast<const char*>(data);
    const int length = static_cast<int>(chunk(size));
    if (std::all_of(text, text + length, [](char c) { return (c & 0x80) == 0; })) return false;
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, length, nullptr, 0);
    if (n <= 0) return false;
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, length, wide.data(), n);
    DWORD written = 0;
    return WriteConsoleW(h, wide.data(), static_cast<DWORD>(n), &written, nullptr) != 0;
}

std::ptrdiff_t write_some(NativeFile file, const unsigned char* data, std::size_t size) {
    if (wrote_to_console(handle(file), data, size)) return static_cast<std::ptrdiff_t>(chunk(size));
    DWORD n = 0;
    if (WriteFile(handle(file), data, chunk(size), &n, nullptr) && n != 0)
        return static_cast<std::ptrdiff_t>(n);
    return -error_number(GetLastError());
}

int close_file(NativeFile file) {
    return CloseHandle(handle(file)) ? 0 : error_number(GetLastError());
}

bool truncate_file(NativeFile file) {
    LARGE_INTEGER start{};
    return SetFilePointerEx(handle(file), start, nullptr, FILE_BEGIN) && SetEndOfFile(handle(file));
}

std::int64_t file_offset(NativeFile file) {
    LARGE_INTEGER none{};
    LARGE_INTEGER at{};
    if (GetFileType(handle(file)) != FILE_TYPE_DISK ||
        !SetFilePointerEx(handle(file), none, &at, FILE_CURRENT))
        return -1;
    return at.QuadPart;
}

bool seek_file(NativeFile file, std::int64_t offset) {
    LARGE_INTEGER to{};
    to.QuadPart = offset;
    return SetFilePointerEx(handle(file), to, nullptr, FILE_BEGIN) != 0;
}

// Deleted on close, so that the system removes it however the run ends;
// marked temporary, so that it may stay in memory.
NativeFile open_spool_file() {
    std::wstring folder(MAX_PATH + 1, L'\0');
    const DWORD n = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
    if (n == 0 || n > folder.size()) return kNoFile;
    std::wstring name(MAX_PATH + 1, L'\0');
    if (GetTempFileNameW(folder.c_str(), L"vtr", 0, name.data()) == 0) return kNoFile;
    const HANDLE h =
        CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, CREATE_ALWAYS,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DeleteFileW(name.c_str());
        return kNoFile;
    }
    return native(h);
}

bool remove_file(const char* name) {
    return DeleteFileW(system_name(name).c_str()) != 0;
}

FileInfo file_info(NativeFile file) {
    const HANDLE h = handle(file);
    const DWORD type = GetFileType(h);
    if (type == FILE_TYPE_CHAR) return {kind_of_character_device(h), 0, {}};
    if (type == FILE_TYPE_PIPE) return {FileKind::other, 0, {}};
    if (type != FILE_TYPE_DISK) return {};
    // A disk file whose information the system keeps back (Wine does for
    // the standard streams it makes of Linux files) is still a file, of
    // unknown identity.
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) return {FileKind::regular, 0, {}};
    const FileIdentity identity = identity_from(info);
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return {FileKind::directory, 0, identity};
    const std::uint64_t size =
        (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return {FileKind::regular, size, identity};
}

// Opened for no data at all, which a folder allows too with backup
// semantics, and shared with every other opener.
FileIdentity identity_of_path(const char* name) {
    const HANDLE h = CreateFileW(system_name(name).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    return known ? identity_from(info) : FileIdentity{};
}

NativeFile standard_file(StandardStream stream) {
    const HANDLE h = GetStdHandle(std_handle_id(stream));
    return h == nullptr || h == INVALID_HANDLE_VALUE ? kNoFile : native(h);
}

// An anonymous pipe has no name that could reach it, and no identity.
bool guard_closed_standard_files(const std::array<bool, 3>& closed, FileIdentity& guard) {
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, nullptr, 0)) return false;
    CloseHandle(write_end);
    guard = {};
    bool guarded = true;
    for (const StandardStream stream :
         {StandardStream::input, StandardStream::output, StandardStream::error}) {
        if (closed[static_cast<std::size_t>(stream)] &&
            !SetStdHandle(std_handle_id(stream), read_end))
            guarded = false;
    }
    return guarded;
}

bool is_open_for(NativeFile, bool) {
    return true;
}
