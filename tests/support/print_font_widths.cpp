// Prints the program's glyph-width table, one line per font (Courier,
// Helvetica, Times-Roman): the 256 widths in 1/1000 em, separated by
// blanks. The sheet test holds them against the interpreter's fonts.
#include <cstdio>

#include "job/layout/font_widths.h"

int main() {
    for (const FontWidths& font : kFontWidths) {
        for (std::size_t code = 0; code < font.size(); ++code)
            std::printf(code == 0 ? "%u" : " %u", static_cast<unsigned>(font[code]));
        std::printf("\n");
    }
    return std::fclose(stdout) == 0 ? 0 : 1;
}
