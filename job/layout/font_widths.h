#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The advance width of each of the 256 codes of the prolog's encoding, in
// 1/1000 em, for the fonts 1FONT, 2FONT and 3FONT (Courier, Helvetica,
// Times-Roman): the standard fonts' metrics, from font_widths.cpp.
using FontWidths = std::array<std::uint16_t, 256>;
extern const std::array<FontWidths, 3> kFontWidths;
// The same for the font sets 1 to 3 (Latin Extended-A, Greek, Cyrillic)
// of each of the three fonts: kSetWidths[font][set - 1].
extern const std::array<std::array<FontWidths, 3>, 3> kSetWidths;

// The widths of font `font` (0 to 2) in style `style` (0 regular, 1 bold,
// 2 italic or oblique, 3 both), by which the rows of styled text are cut.
// The styles' own metrics are not in the tables yet: the regular widths
// stand for them, exact for Courier.
inline const FontWidths& style_widths(std::size_t font, unsigned style) {
    (void)style;
    return kFontWidths[font];
}
