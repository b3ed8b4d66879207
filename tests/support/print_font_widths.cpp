// Prints the program's glyph-width table, one line per font (Courier,
// Helvetica, Times-Roman): the 256 widths in 1/1000 em, separated by
// blanks. With --sets, the tables of the font sets 1 to 3 instead, three
// lines a font. With --style S (0 regular, 1 bold, 2 italic, 3 bold
// italic), the tables of the fonts in that style. The sheet test holds
// them against the interpreter's fonts.
#include <cstdio>
#include <cstdlib>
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
    bool sets = false;
    std::size_t style = kRegular;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sets") == 0) {
            sets = true;
        } else if (std::strcmp(argv[i], "--style") == 0 && i + 1 < argc &&
                   std::strlen(argv[i + 1]) == 1 && argv[i + 1][0] >= '0' &&
                   argv[i + 1][0] <= '3') {
            style = static_cast<std::size_t>(argv[++i][0] - '0');
        } else {
            (void)std::fprintf(stderr, "usage: print_font_widths [--sets] [--style 0-3]\n");
            return 2;
        }
    }
    for (std::size_t font = 0; font < kStyledFontWidths.size(); ++font) {
        if (!sets) {
            print_table(kStyledFontWidths[font][style]);
            continue;
        }
        for (const FontWidths& set : kStyledSetWidths[font][style]) print_table(set);
    }
    return std::fclose(stdout) == 0 ? 0 : 1;
}
