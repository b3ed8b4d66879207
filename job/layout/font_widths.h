#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The advance width of each of the 256 codes of the prolog's encoding, in
// 1/1000 em: the standard fonts' metrics, from font_widths.cpp.
using FontWidths = std::array<std::uint16_t, 256>;

// A font's style, as the prolog's St selects it: the bits bold and italic
// (oblique for Courier and Helvetica), 0 for the family's own font.
constexpr std::size_t kRegular = 0;
constexpr std::size_t kBold = 1;
constexpr std::size_t kItalic = 2;
constexpr std::size_t kBoldItalic = kBold | kItalic;

// The families 1FONT, 2FONT and 3FONT (Courier, Helvetica, Times-Roman) in
// each style: kStyledFontWidths[font][style] (Courier-Bold is [0][kBold],
// Times-Italic [2][kItalic]).
extern const std::array<std::array<FontWidths, 4>, 3> kStyledFontWidths;
// The font sets 1 to 3 (Latin Extended-A, Greek, Cyrillic) of each family
// in each style, as the prolog lays them out: kStyledSetWidths[font][style]
// [set - 1]. Sets 4 and 5 take a Courier column for their own glyphs and
// the style's ASCII widths (kStyledFontWidths) for ASCII.
extern const std::array<std::array<std::array<FontWidths, 3>, 4>, 3> kStyledSetWidths;
