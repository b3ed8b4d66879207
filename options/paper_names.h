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

// The name of the system's own paper: libpaper's (PAPERSIZE, PAPERCONF,
// /etc/papersize, its default), or on Windows PAPERSIZE, else that of the
// user's locale. Empty when the system names none.
std::string system_paper_name();
