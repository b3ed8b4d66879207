#pragma once

#include <string>

// The paper of the user's locale, "a4" or "letter", for a system that
// has no paper library to name the system's paper (Windows).
std::string locale_paper_name();
