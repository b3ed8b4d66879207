#pragma once

#include <string>

// Windows refuses a path of MAX_PATH (260) characters or more unless the
// program declares long paths in its manifest and the system allows them
// (LongPathsEnabled, off by default). The \\?\ form of a full path has no
// such limit anywhere, but the system takes it as it is: no "." or "..",
// no "/", no relative name, no DOS device name is resolved in it.
//
// The name for the wide file calls to open `name`: `name` itself while its
// full path is shorter than MAX_PATH, when it already has the form \\?\ or
// \\.\, or when it names a DOS device (NUL, COM1...), so that the system
// reads it as it always has; else its full path, resolved as the system
// would resolve `name`, in the \\?\ form (\\?\UNC\ for \\server\share).
std::wstring long_path_form(const std::wstring& name);
