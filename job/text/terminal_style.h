#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "job/text/recent_results.h"

// How a terminal's character attributes print on white paper.
//
// `TerminalStyle` is what the SGR sequences of the text have set, as a
// terminal keeps it; `PrintStyle` is what a cell prints in: a font style,
// lines, and colours already settled for paper (reverse swapped, faint
// lightened, ink too light to read on white darkened). The layout and the
// prolog only ever see a PrintStyle.

// A colour of the text: the terminal's default, one of its 256 palette
// entries, or red, green and blue; one word, kind and value, as a style is
// compared and looked up at every sequence.
struct TerminalColour {
    enum Kind : std::uint32_t { kDefault, kPalette, kRgb };
    std::uint32_t bits = 0;  // kind << 24 | value: palette index, or 0xRRGGBB
    static constexpr TerminalColour of(Kind kind, std::uint32_t value) {
        return {kind << 24 | (value & 0xFFFFFF)};
    }
    Kind kind() const { return static_cast<Kind>(bits >> 24); }
    std::uint32_t value() const { return bits & 0xFFFFFF; }
    friend bool operator==(const TerminalColour&, const TerminalColour&) = default;
};

struct TerminalStyle {
    static constexpr std::uint32_t kBold = 1, kItalic = 2, kUnderline = 4, kStrike = 8, kFaint = 16,
                                   kReverse = 32;
    std::uint32_t flags() const { return static_cast<std::uint32_t>(bits_ >> 52); }
    TerminalColour fg() const { return {static_cast<std::uint32_t>(bits_ >> 26) & kColour}; }
    TerminalColour bg() const { return {static_cast<std::uint32_t>(bits_) & kColour}; }
    void set_flags(std::uint32_t flags) {
        bits_ = (bits_ & ~(std::uint64_t{0x3F} << 52)) | std::uint64_t{flags & 0x3F} << 52;
    }
    void set_fg(TerminalColour colour) {
        bits_ = (bits_ & ~(std::uint64_t{kColour} << 26)) | std::uint64_t{colour.bits & kColour}
                                                                << 26;
    }
    void set_bg(TerminalColour colour) {
        bits_ = (bits_ & ~std::uint64_t{kColour}) | (colour.bits & kColour);
    }
    // The style in one word: 0 for the default.
    std::uint64_t key() const { return bits_; }
    friend bool operator==(const TerminalStyle&, const TerminalStyle&) = default;

   private:
    // One word, as a style is kept, compared and looked up at every
    // sequence: the background in bits 0-25, the ink in 26-51, the flags
    // from bit 52.
    static constexpr std::uint32_t kColour = 0x3FFFFFF;  // a colour's kind and value
    std::uint64_t bits_ = 0;
};

struct PrintStyle {
    // Bits of flags(): the font style is flags & 3 (0 regular, 1 bold,
    // 2 italic, 3 bold italic), then the lines drawn with the run.
    static constexpr unsigned kBold = 1, kItalic = 2, kUnderline = 4, kStrike = 8;
    static constexpr std::int32_t kNoBackground = -1;

    constexpr PrintStyle() = default;
    // `fg` and `bg` 0xRRGGBB, bg kNoBackground for none.
    constexpr PrintStyle(std::uint32_t fg, std::int32_t bg, unsigned flags)
        : bits_((fg & 0xFFFFFF) |
                (bg == kNoBackground
                     ? kNone
                     : (std::uint64_t{static_cast<std::uint32_t>(bg)} & 0xFFFFFF) << 24) |
                std::uint64_t{flags} << 56) {}

    // The ink: 0 (black on paper) by default.
    std::uint32_t fg() const { return static_cast<std::uint32_t>(bits_ & 0xFFFFFF); }
    std::int32_t bg() const {
        return (bits_ & kNone) != 0 ? kNoBackground
                                    : static_cast<std::int32_t>(bits_ >> 24 & 0xFFFFFF);
    }
    unsigned flags() const { return static_cast<unsigned>(bits_ >> 56); }
    void add_flags(unsigned flags) { bits_ |= std::uint64_t{flags} << 56; }
    unsigned font_style() const { return flags() & 3; }
    // Whether the run needs its place on the row: a box behind it or a line with it.
    bool placed() const { return (bits_ & kNone) == 0 || (flags() & (kUnderline | kStrike)) != 0; }
    // The style as one number, for a hash.
    std::uint64_t word() const { return bits_; }
    friend bool operator==(const PrintStyle&, const PrintStyle&) = default;

   private:
    // One word, as the layout copies and compares a style at every change:
    // the ink in bits 0-23, the background in bits 24-47 or kNone, the
    // flags from bit 56.
    static constexpr std::uint64_t kNone = std::uint64_t{1} << 48;
    std::uint64_t bits_ = kNone;
};

namespace terminal_colours {

// The usual xterm palette: 16 named colours, a 6x6x6 cube, 24 greys.
constexpr std::uint32_t kNamed[16] = {0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD,
                                      0x00CDCD, 0xE5E5E5, 0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00,
                                      0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

constexpr std::uint32_t palette(std::uint32_t index) {
    if (index < 16) return kNamed[index];
    if (index < 232) {
        constexpr std::uint32_t kLevels[6] = {0, 95, 135, 175, 215, 255};
        const std::uint32_t n = index - 16;
        return kLevels[n / 36] << 16 | kLevels[n / 6 % 6] << 8 | kLevels[n % 6];
    }
    const std::uint32_t grey = 8 + 10 * (index - 232);
    return grey << 16 | grey << 8 | grey;
}

// A channel of sRGB as light, from a table: a log with a colour on every
// line asks for it at every sequence.
inline double linear(std::uint32_t channel) {
    static const auto kLinear = [] {
        std::array<double, 256> table{};
        for (std::size_t i = 0; i < 256; ++i) {
            const double c = static_cast<double>(i) / 255.0;
            table[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return table;
    }();
    return kLinear[channel & 0xFF];
}

inline std::uint32_t gamma_encoded(double linear) {
    const double c =
        linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return static_cast<std::uint32_t>(std::lround(std::fmin(1.0, std::fmax(0.0, c)) * 255));
}

// Relative luminance, as WCAG defines it: 0 black, 1 white.
inline double luminance(std::uint32_t rgb) {
    return 0.2126 * linear(rgb >> 16 & 0xFF) + 0.7152 * linear(rgb >> 8 & 0xFF) +
           0.0722 * linear(rgb & 0xFF);
}

// Ink above this luminance is too light to read on white paper (yellow,
// cyan, light grey, white: a palette made for a dark screen); it is
// darkened to kReadable in the same hue, which reads at about 5:1 on white.
constexpr double kTooLight = 0.4;
constexpr double kReadable = 0.18;

inline std::uint32_t readable_on_white(std::uint32_t rgb) {
    const double l = luminance(rgb);
    if (l <= kTooLight) return rgb;
    const double k = kReadable / l;
    return gamma_encoded(linear(rgb >> 16 & 0xFF) * k) << 16 |
           gamma_encoded(linear(rgb >> 8 & 0xFF) * k) << 8 | gamma_encoded(linear(rgb & 0xFF) * k);
}

// Faint ink: half way to white.
constexpr std::uint32_t faint(std::uint32_t rgb) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t c = rgb >> shift & 0xFF;
        out |= (c + (255 - c) / 2) << shift;
    }
    return out;
}

inline std::uint32_t rgb_of(const TerminalColour& colour, std::uint32_t default_rgb) {
    switch (colour.kind()) {
        case TerminalColour::kPalette:
            return palette(colour.value());
        case TerminalColour::kRgb:
            return colour.value();
        default:
            return default_rgb;
    }
}

}  // namespace terminal_colours

// The cell's print style: on paper the default ink is black and the
// default background the paper itself; reverse swaps them, so that a
// reverse cell of default colours is white on a black box. Ink on the
// paper is kept readable; ink on a box the text chose stays as chosen.
inline PrintStyle print_style(const TerminalStyle& t) {
    using namespace terminal_colours;
    const unsigned flags = t.flags() & (PrintStyle::kBold | PrintStyle::kItalic |
                                        PrintStyle::kUnderline | PrintStyle::kStrike);
    if (t.fg().kind() == TerminalColour::kDefault && t.bg().kind() == TerminalColour::kDefault &&
        (t.flags() & (TerminalStyle::kFaint | TerminalStyle::kReverse)) == 0)
        return {0, PrintStyle::kNoBackground, flags};
    const bool reverse = (t.flags() & TerminalStyle::kReverse) != 0;
    const TerminalColour ink = reverse ? t.bg() : t.fg();
    const TerminalColour box = reverse ? t.fg() : t.bg();
    std::uint32_t fg = rgb_of(ink, reverse ? 0xFFFFFF : 0x000000);
    std::int32_t bg = PrintStyle::kNoBackground;
    if (box.kind() != TerminalColour::kDefault || reverse)
        bg = static_cast<std::int32_t>(rgb_of(box, 0x000000));
    if ((t.flags() & TerminalStyle::kFaint) != 0) fg = faint(fg);
    return {bg == PrintStyle::kNoBackground ? readable_on_white(fg) : fg, bg, flags};
}

// The print styles of the last attributes seen: a coloured log or a
// highlighted listing uses a few styles over and over, and darkening a
// colour costs powers.
class PrintStyles {
   public:
    const PrintStyle& of(const TerminalStyle& t) {
        static constexpr PrintStyle kDefault{};
        const std::uint64_t key = t.key();
        if (key == 0) return kDefault;
        return styles_.of(key, key, [&] { return print_style(t); });
    }

   private:
    RecentResults<std::uint64_t, PrintStyle, 64> styles_;
};
