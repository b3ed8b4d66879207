/*
 * Looks up papers through libpaper, which is set up and shut down again around each call by a
 * PaperLibrary object.
 */
#include <paper.h>

#include <cstdlib>
#include <memory>

#include "options/paper_names.h"

namespace {

// libpaper's state for the span of one lookup.
class PaperLibrary {
   public:
    PaperLibrary() { paperinit(); }
    ~PaperLibrary() { paperdone(); }
    PaperLibrary(const PaperLibrary&) = delete;
    PaperLibrary& operator=(const PaperLibrary&) = delete;
};

}  // namespace

std::optional<NamedPaper> find_named_paper(const std::string& name) {
    const PaperLibrary library;
    const struct paper* info = paperinfo(name.c_str());
    if (info == nullptr) return std::nullopt;
    // The result is built before `library` is destroyed, so libpaper's entry is still valid while
    // it is read.
    return NamedPaper{papername(info), paperpswidth(info), paperpsheight(info)};
}

std::string system_paper_name() {
    const PaperLibrary library;
    // systempapername returns allocated memory that the caller must free, or null.
    const std::unique_ptr<char, decltype(&std::free)> name(systempapername(), &std::free);
    return name == nullptr ? std::string() : std::string(name.get());
}
