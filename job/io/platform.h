#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "job/io/file_identity.h"

// The calls in which POSIX systems and Windows differ, and nothing else:
// opening, reading, writing and closing files and devices, what an open
// file is, and the standard streams. The calls about the process itself
// (its arguments, its path, the local time) belong to the program.
// Names are UTF-8 on both; Windows gets them as UTF-16. One source file
// per system implements this header: platform_posix.cpp, platform_windows.cpp.

// An open file or device: a descriptor on POSIX, a HANDLE on Windows.
using NativeFile = std::intptr_t;
constexpr NativeFile kNoFile = -1;

enum class StandardStream { input = 0, output = 1, error = 2 };

enum class OpenMode {
    read,             // an existing file or a device
    read_no_wait,     // as read, but a FIFO, which would wait for a writer, is refused
    write_existing,   // an existing file or a device; nothing is created
    write_or_create,  // as write_existing, but a missing file is created
    create_new,       // a new file only; an existing one is an error
};

// Why an open failed, as far as the caller tells the cases apart.
enum class OpenError { none, missing, exists, other };

struct Opened {
    NativeFile file = kNoFile;
    OpenError error = OpenError::none;
};

enum class FileKind {
    regular,
    directory,
    line_terminal,     // a terminal or console that hands over whole typed lines
    character_device,  // any other device, taken byte by byte
    other,             // a pipe or socket
    unknown,           // the system could not tell
};

struct FileInfo {
    FileKind kind = FileKind::unknown;
    std::uint64_t size = 0;  // of a regular file
    FileIdentity identity;   // valid for files on a disk
};

// No call here is retried by the caller: an interrupted call is retried
// inside, and a pipe whose writer is gone reads as the end.
Opened open_file(const char* name, OpenMode mode);
// Bytes read, 0 at the end, -1 on an error.
std::ptrdiff_t read_some(NativeFile file, unsigned char* data, std::size_t size);
// Bytes written (at least 1), or minus the error number: errno's values,
// a full disk on Windows as ENOSPC and any other failure there as EIO.
std::ptrdiff_t write_some(NativeFile file, const unsigned char* data, std::size_t size);
// 0, or the error number as for write_some.
int close_file(NativeFile file);
// Cuts a file to length 0 and writes on from its start.
bool truncate_file(NativeFile file);
// Where the next read or write of a regular file goes, or -1.
std::int64_t file_offset(NativeFile file);
// Moves there; false when it could not.
bool seek_file(NativeFile file, std::int64_t offset);
// A new temporary file, open for reading and writing, that no name
// reaches and that goes when it is closed or the run ends however it ends:
// in TMPDIR (else /tmp) on POSIX, in the user's folder for temporary files
// on Windows.
NativeFile open_spool_file();
// Removes a file that this run created.
bool remove_file(const char* name);

FileInfo file_info(NativeFile file);
// identity_of_path (file_identity.h) is defined here too.

// The standard stream as the program was started with it; kNoFile when
// it was started without one.
NativeFile standard_file(StandardStream stream);
// Puts one empty pipe, read end only, in the place of every standard
// stream that `closed` marks, so that no file the run opens can land
// there: reads from it end at once and writes fail, as they would on the
// closed stream. `guard` is the pipe's identity where the system gives a
// pipe one (POSIX). False when the pipe could not be put in place.
bool guard_closed_standard_files(const std::array<bool, 3>& closed, FileIdentity& guard);
// True when `file` is open for the use: writing, or else reading. Windows
// does not tell, and the answer there is true.
bool is_open_for(NativeFile file, bool writing);
