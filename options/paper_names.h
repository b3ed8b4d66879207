#pragma once

#include <optional>
#include <string>

// A paper by name, as the system's paper library (libpaper) or, where
// there is none, a table of the same papers knows it: the name as the
// library spells it and the size in points, either way round.
struct NamedPaper {
    std::string name;
    double width = 0;
    double height = 0;
};

// The paper of `name`, in any case ("A4", "letter"); nothing when unknown.
std::optional<NamedPaper> find_named_paper(const std::string& name);

// The largest paper file that is read. The file names one paper in a word
// or two; anything larger is no paper file.
constexpr long long kMostPaperFileBytes = 65536;

// The name of the system's own paper: libpaper's (PAPERSIZE, PAPERCONF,
// /etc/papersize, its default), or on Windows PAPERSIZE, else that of the
// user's locale. `name` is empty when the system names none; when the
// paper file that names it is not a regular file of at most
// kMostPaperFileBytes, it is not read and `unreadable_file` is its path.
struct SystemPaperName {
    std::string name;
    std::string unreadable_file;
};
SystemPaperName system_paper_name();
