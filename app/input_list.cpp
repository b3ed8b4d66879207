/*
 * Splits the bytes of a list into names, carrying a line that runs across spans over in one
 * string.
 */
#include "app/input_list.h"

#include <string_view>

namespace {

void add_name(std::string& line, std::vector<std::string>& names) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") != std::string::npos) names.push_back(line);
    line.clear();
}

}  // namespace

bool read_input_list(TextModeReader& list, std::vector<std::string>& names) {
    std::string line;
    for (auto bytes = list.read_span(); !bytes.empty(); bytes = list.read_span()) {
        std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        for (std::size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n')) {
            line.append(text.substr(0, lf));
            add_name(line, names);
            text.remove_prefix(lf + 1);
        }
        // The rest of a span waits for the next: "ab" then "c\n" gives "abc".
        line.append(text);
    }
    // A last line without LF still counts; otherwise the line is empty and is dropped.
    add_name(line, names);
    return !list.failed();
}
