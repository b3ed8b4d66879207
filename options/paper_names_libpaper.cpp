#include <paper.h>
#include <sys/stat.h>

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

// libpaper reads its paper file without a bound and waits for a FIFO's
// writer: with /dev/zero as PAPERCONF its one word grows until the process
// dies, and a FIFO holds the run for ever. The file it would read is looked
// at first. It reads none when PAPERSIZE is set, even empty; a missing one
// is left to libpaper, which then names no paper.
bool is_unreadable_paper_file(const char* file) {
    if (std::getenv("PAPERSIZE") != nullptr || file == nullptr) return false;
    struct stat st {};
    if (stat(file, &st) != 0) return false;
    return !S_ISREG(st.st_mode) || st.st_size > kMostPaperFileBytes;
}

}  // namespace

std::optional<NamedPaper> find_named_paper(const std::string& name) {
    const PaperLibrary library;
    const struct paper* info = paperinfo(name.c_str());
    if (info == nullptr) return std::nullopt;
    // The result is built before `library` is destroyed, so libpaper's entry is still valid while
    // it is read.
    return NamedPaper{papername(info), paperpswidth(info), paperpsheight(info)};
}

SystemPaperName system_paper_name() {
    const PaperLibrary library;
    const char* file = systempapersizefile();
    if (is_unreadable_paper_file(file)) return {"", file};
    const std::unique_ptr<char, decltype(&std::free)> name(systempapername(), &std::free);
    return {name == nullptr ? std::string() : std::string(name.get()), ""};
}
