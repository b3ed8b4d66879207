#pragma once

// setenv and unsetenv, which tests written for POSIX call, over the C
// runtime of Windows; given to every test source of the Windows build.
#include <cstdlib>

inline int setenv(const char* name, const char* value, int overwrite) {
    if (overwrite == 0 && std::getenv(name) != nullptr) return 0;
    return _putenv_s(name, value);
}

inline int unsetenv(const char* name) {
    return _putenv_s(name, "");
}
