#include "cups/cups_job.h"

#include <cups/ppd.h>

#include <optional>
#include <string>
#include <string_view>

// CUPS marks its PPD interface as deprecated in favour of driverless
// printing, but a PPD queue still hands its filters a PPD, and these are the
// functions that read it the way pstops does.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

constexpr double kPointsPer2540th = 72.0 / 2540.0;

std::optional<std::string_view> option(const ParsedOptions& parsed, const char* name) {
    const char* value = cupsGetOption(name, parsed.count, parsed.options);
    if (value == nullptr) return std::nullopt;
    return std::string_view(value);
}

QueuePaper from_ppd(ppd_file_t* ppd, const ParsedOptions& parsed) {
    ppdMarkDefaults(ppd);
    cupsMarkOptions(ppd, parsed.count, parsed.options);
    const ppd_size_t* size = ppdPageSize(ppd, nullptr);
    QueuePaper paper;
    if (size == nullptr || size->width <= 0 || size->length <= 0) return paper;
    paper.known = true;
    paper.name = size->name;
    paper.width = size->width;
    paper.length = size->length;
    paper.left = size->left;
    paper.bottom = size->bottom;
    paper.right = size->right;
    paper.top = size->top;
    return paper;
}

const pwg_media_t* media_named(const std::string& name) {
    if (const pwg_media_t* media = pwgMediaForPWG(name.c_str())) return media;
    if (const pwg_media_t* media = pwgMediaForLegacy(name.c_str())) return media;
    return pwgMediaForPPD(name.c_str());
}

// media may list a size among a source and a type ("A4,Tray1"); the first
// entry that names a size counts. A name that libcups does not know (such
// as "a4" in small letters) is kept, for vantrel may know it.
QueuePaper from_media(std::string_view media) {
    QueuePaper paper;
    while (!media.empty()) {
        const std::size_t comma = media.find(',');
        const std::string name(media.substr(0, comma));
        media = comma == std::string_view::npos ? std::string_view() : media.substr(comma + 1);
        if (const pwg_media_t* size = media_named(name)) {
            paper.known = true;
            paper.name = size->ppd != nullptr ? size->ppd : name;
            paper.width = size->width * kPointsPer2540th;
            paper.length = size->length * kPointsPer2540th;
            // The whole sheet: the printer's margins are not known.
            paper.right = paper.width;
            paper.top = paper.length;
            return paper;
        }
        if (paper.name.empty()) paper.name = name;
    }
    return paper;
}

}  // namespace

ParsedOptions::ParsedOptions(const char* text) {
    count = cupsParseOptions(text, 0, &options);
}

ParsedOptions::~ParsedOptions() {
    cupsFreeOptions(count, options);
}

LayoutOptions layout_options(const ParsedOptions& parsed) {
    LayoutOptions o;
    o.landscape = option(parsed, "landscape");
    o.orientation_requested = option(parsed, "orientation-requested");
    o.cpi = option(parsed, "cpi");
    o.lpi = option(parsed, "lpi");
    o.page_left = option(parsed, "page-left");
    o.page_right = option(parsed, "page-right");
    o.page_top = option(parsed, "page-top");
    o.page_bottom = option(parsed, "page-bottom");
    o.prettyprint = option(parsed, "prettyprint");
    o.columns = option(parsed, "columns");
    return o;
}

QueuePaper queue_paper(const char* ppd_path, const ParsedOptions& parsed) {
    if (ppd_path != nullptr && *ppd_path != '\0') {
        if (ppd_file_t* ppd = ppdOpenFile(ppd_path)) {
            QueuePaper paper = from_ppd(ppd, parsed);
            ppdClose(ppd);
            return paper;
        }
    }
    if (std::optional<std::string_view> size = option(parsed, "PageSize")) return from_media(*size);
    if (std::optional<std::string_view> media = option(parsed, "media")) return from_media(*media);
    return {};
}
