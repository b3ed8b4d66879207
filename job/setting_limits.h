#pragma once

// What the settings take: the option reader refuses anything outside, the
// layout counts on it, and the CUPS filter maps its job's options into it.
// The refusal messages and the usage text (app/messages.h) say the same
// numbers.
namespace setting_limits {

constexpr int kLeastTabFill = 3;  // T=, blanks of a tab or the distance of its stops
constexpr int kMostTabFill = 10;
constexpr int kMostFont = 3;  // F=
// P=, W= and S=, in points.
constexpr double kLeastSize = 1.0;
constexpr double kMostSize = 99.99;
constexpr int kLeastLines = 10;  // L=
constexpr int kMostLines = 128;
// E=, in whole points; the least is the default on every side.
constexpr int kLeastMargin = 18;
constexpr int kMostMargin = 9999;
constexpr int kMostColumns = 4;         // C=
constexpr int kMostNumberEvery = 9999;  // N=
// A paper's side in points: 1 inch to 200 inches, the largest page that
// PostScript devices take.
constexpr int kLeastPaperSide = 72;
constexpr int kMostPaperSide = 14400;
// The room the margins leave for the text, across and down: an inch.
constexpr int kLeastTextRoom = 72;

}  // namespace setting_limits
