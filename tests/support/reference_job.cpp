/*
 * Builds the expected job in memory as a plain model to hold the program's output against. Each
 * input character becomes a piece of string text, paired with the font set it needs; show_line
 * joins the pieces of a line into strings and switches sets between them. The vectors pieces and
 * piece_sets run in parallel, so they must grow and be cleared together. Glyphs come from the
 * program's own tables, so a wrong entry there would not show up as a difference.
 */
#include "tests/support/reference_job.h"

#include <vector>

#include "job/text/code_page_1252.h"
#include "job/text/glyph_sets.h"

std::string text_mode_read(std::string_view file) {
    std::string text;
    for (std::size_t i = 0; i < file.size(); ++i) {
        const char c = file[i];
        // Ends the text even in the middle of a file, for the prolog as well as the input.
        if (c == '\x1A') break;
        if (c == '\r' && i + 1 < file.size() && file[i + 1] == '\n') continue;
        text += c;
    }
    return text;
}

std::string crlf(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

namespace {

std::string point_size_lines(float point_size) {
    // A float has 24 significant bits, so its value times 100 is exact in
    // a double and the halfway test below is exact too.
    const double hundredths = static_cast<double>(point_size) * 100.0;
    auto whole = static_cast<long long>(hundredths);
    // A size of 6.125 gives 612.5, rounded up to 613 and padded to the five characters " 6.13".
    if (hundredths - static_cast<double>(whole) >= 0.5) ++whole;
    std::string number = std::to_string(whole / 100) + "." +
                         static_cast<char>('0' + whole % 100 / 10) +
                         static_cast<char>('0' + whole % 10);
    while (number.size() < 5) number.insert(number.begin(), ' ');
    return "/CurPoint " + number + " def\nNewFont\n";
}

// The length of the well-formed UTF-8 sequence at the start of `text`, by
// the table of valid byte ranges; 0 when there is none.
std::size_t utf8_length(std::string_view text) {
    auto byte = [&text](std::size_t i) -> unsigned char {
        // A byte past the end reads as 0, which fits no range below, so a sequence cut short is
        // refused without further checks.
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
    };
    auto in = [](unsigned char b, unsigned char low, unsigned char high) {
        return b >= low && b <= high;
    };
    const unsigned char lead = byte(0);
    const bool tail1 = in(byte(1), 0x80, 0xBF);
    const bool tail2 = in(byte(2), 0x80, 0xBF);
    const bool tail3 = in(byte(3), 0x80, 0xBF);
    if (in(lead, 0xC2, 0xDF)) return tail1 ? 2 : 0;
    // The narrower second byte refuses three-byte forms of codes below 0x800, which two bytes can
    // hold.
    if (lead == 0xE0) return in(byte(1), 0xA0, 0xBF) && tail2 ? 3 : 0;
    // Keeps out the surrogates, 0xD800 to 0xDFFF. This test must precede the next one, whose range
    // of lead bytes includes 0xED.
    if (lead == 0xED) return in(byte(1), 0x80, 0x9F) && tail2 ? 3 : 0;
    if (in(lead, 0xE1, 0xEF)) return tail1 && tail2 ? 3 : 0;
    if (lead == 0xF0) return in(byte(1), 0x90, 0xBF) && tail2 && tail3 ? 4 : 0;
    // Nothing above 0x10FFFF passes; the 0x90 in the line for 0xF0 refuses codes that fit in three
    // bytes.
    if (lead == 0xF4) return in(byte(1), 0x80, 0x8F) && tail2 && tail3 ? 4 : 0;
    if (in(lead, 0xF1, 0xF3)) return tail1 && tail2 && tail3 ? 4 : 0;
    return 0;
}

char32_t utf8_code_point(std::string_view sequence) {
    // Indexed by the length of the sequence, which must be 2 to 4 and already checked by
    // utf8_length. E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    static constexpr unsigned char kLeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
    char32_t cp = static_cast<unsigned char>(sequence[0]) & kLeadBits[sequence.size()];
    for (std::size_t i = 1; i < sequence.size(); ++i)
        cp = cp << 6 | (static_cast<unsigned char>(sequence[i]) & 0x3Fu);
    return cp;
}

// The string text of a glyph from UTF-8: an ASCII byte as itself, any
// other code as an octal escape.
std::string glyph_piece(Glyph glyph) {
    const unsigned code = glyph & 0xFFu;
    if (code >= 0x20 && code < 0x7F) return std::string(1, static_cast<char>(code));
    // Code 0xE9 becomes \351. There are always three digits, so a digit that follows in the text
    // cannot be taken as part of the escape.
    return std::string{'\\', static_cast<char>('0' + (code >> 6)),
                       static_cast<char>('0' + (code >> 3 & 7)),
                       static_cast<char>('0' + (code & 7))};
}

}  // namespace

std::string reference_job(std::string_view prolog_file, std::string_view input_file,
                          const JobSettings& settings) {
    std::string job = text_mode_read(prolog_file);
    job += "/tlxoff 18 def \nInit\n";
    if (settings.landscape) job += "LAND\n";
    job += settings.compressed ? "Cmp+\n" : "Norm\n";
    job += std::to_string(settings.font_number) + "FONT\n";
    if (settings.point_size != 0.0f) job += point_size_lines(settings.point_size);

    // Each string is collected whole, then cut into pieces of at most
    // 65,535 characters, never inside one byte's text.
    std::vector<std::string> pieces;  // the text of each character
    std::vector<int> piece_sets;      // the font set each needs; -1: any (ASCII)
    int set = 0;                      // of the open string; 0 again on each page
    std::size_t column = 0;           // of the line, in characters
    auto piece_chars = [](const std::string& piece) {
        return piece[0] == '\\' ? std::size_t{1} : piece.size();
    };
    auto add = [&](std::string piece, int piece_set = -1) {
        // The piece is measured before it is moved from.
        column += piece_chars(piece);
        pieces.push_back(std::move(piece));
        piece_sets.push_back(piece_set);
    };
    auto add_glyph = [&](Glyph glyph) { add(glyph_piece(glyph), static_cast<int>(set_of(glyph))); };
    auto add_character = [&](char32_t cp) {
        const Glyph glyph = glyph_of(cp);
        if (glyph != kNoGlyph) {
            add_glyph(glyph);
        } else if (is_wide(cp)) {
            // A wide character without a glyph takes two boxes, and so two columns for the tab
            // stops.
            add_glyph(kWideBoxLeft);
            add_glyph(kWideBoxRight);
        } else {
            add_glyph(kBox);
        }
    };
    int lines = 0;
    auto show_line = [&] {
        std::size_t chars = 0;
        job += '(';
        for (std::size_t p = 0; p < pieces.size(); ++p) {
            const std::string& piece = pieces[p];
            // ASCII stays in whatever set is open. A glyph of set 1 after "abc" gives "(abc)show",
            // then "U1(" on the next line; at the start of a line the string closed first is
            // empty.
            if (piece_sets[p] >= 0 && piece_sets[p] != set) {
                set = piece_sets[p];
                job += ")show\nU" + std::to_string(set) + "(";
                chars = 0;
            }
            const std::size_t n = piece_chars(piece);
            if (chars + n > 65535) {
                job += ")show\n(";
                chars = 0;
            }
            job += piece;
            chars += n;
        }
        job += ")show\n";
        pieces.clear();
        piece_sets.clear();
        column = 0;
    };
    const std::string text = text_mode_read(input_file);
    // The byte order mark is skipped only at the very start and only for UTF-8 text.
    const bool mark = settings.utf8 && text.starts_with("\xEF\xBB\xBF");
    for (std::size_t i = mark ? 3 : 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\f') {
            show_line();
            job += "FF \n";
            lines = 0;
            set = 0;
        } else if (c == '\n') {
            show_line();
            if (++lines == settings.page_length) {
                job += "FF \n";
                lines = 0;
                // The next page starts in set 0 again, so a glyph of another set needs its U line
                // anew even if the last page ended in that set.
                set = 0;
            } else {
                job += "CRLF\n";
            }
        } else if (c == '\t') {
            const auto stop = static_cast<std::size_t>(settings.tab_stop_width);
            // With stops 8 apart, a tab at column 10 adds 6 blanks and one at column 8 adds 8,
            // never none. A width of 0 selects the fixed fill instead.
            add(stop != 0 ? std::string(stop - column % stop, ' ') : settings.tab_fill);
        } else if (c == '\\' || c == '(' || c == ')') {
            add(std::string{'\\', static_cast<char>(c)});
        } else if (const std::size_t n = c >= 0x80 && settings.utf8
                                             ? utf8_length(std::string_view(text).substr(i))
                                             : 0) {
            const char32_t cp = utf8_code_point(std::string_view(text).substr(i, n));
            // A combining mark on the letter just before it on the line.
            const char32_t composed =
                !pieces.empty() && pieces.back().size() == 1 && piece_sets.back() < 0
                    ? composed_letter(static_cast<unsigned char>(pieces.back()[0]), cp)
                    : 0;
            // The letter's piece is replaced in place, so the column does not move. The letter
            // then has a set of its own, so a second mark no longer composes with it and goes to
            // add_character.
            if (composed != 0) {
                const Glyph glyph = glyph_of(composed);
                pieces.back() = glyph_piece(glyph);
                piece_sets.back() = static_cast<int>(set_of(glyph));
            } else {
                add_character(cp);
            }
            // The loop's own increment steps over the last byte of the sequence.
            i += n - 1;
        } else if (c >= 0x80 && settings.utf8) {
            add_glyph(kBox);  // a byte that is not well-formed
        } else {
            // Without UTF-8 every byte from 0x80 up becomes an asterisk, as do control characters
            // such as a lone CR; 0x7F passes unchanged.
            add(std::string(1, c >= 0x20 && c <= 0x7F ? static_cast<char>(c) : '*'));
        }
    }
    // The last line may lack its LF; an empty input still gives one "()show" and a page end.
    show_line();
    job += "FF \n";
    return crlf(job) + '\x04';
}
