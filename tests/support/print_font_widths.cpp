// Prints the program's glyph-width table, one line per font (Courier,
// Helvetica, Times-Roman): the 256 widths in 1/1000 em, separated by
// blanks. With --sets, the tables of the font sets 1 to 3 instead, three
// lines a font. The sheet test holds them against the interpreter's fonts.
#include <cstdio>
#include <cstring>

#include "job/layout/font_widths.h"

namespace {

void print_table(const FontWidths& font) {
    for (std::size_t code = 0; code < font.size(); ++code)
        std::printf(code == 0 ? "%u" : " %u", static_cast<unsigned>(font[code]));
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--sets") == 0) {
        for (const auto& sets : kSetWidths)
            for (const FontWidths& set : sets) print_table(set);
    } else {
        for (const FontWidths& font : kFontWidths) print_table(font);
    }
    return std::fclose(stdout) == 0 ? 0 : 1;
}
