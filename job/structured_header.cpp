#include "job/structured_header.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "job/text/utf8_decoder.h"

namespace {

// A header's text is cut to what a line could show.
constexpr std::size_t kHeaderChars = 200;

// The characters of a header's text, as glyphs.
struct HeaderGlyphs {
    std::vector<Glyph> glyphs;
    void add_plain(const unsigned char* bytes, std::size_t count) {
        glyphs.insert(glyphs.end(), bytes, bytes + count);
    }
    // A backslash or parenthesis is the glyph of its own code.
    void add_escaped(const unsigned char* bytes, std::size_t count, std::uint64_t) {
        add_plain(bytes, count);
    }
    void add(Glyph glyph) { glyphs.push_back(glyph); }
    void drop_last(Glyph) { glyphs.pop_back(); }
    // A title is not read as terminal text.
    void set_style(const PrintStyle&) {}
    void overlay_last(Glyph) {}
    void carriage_return() {}
    void erase_row() {}
    void end_line() { glyphs.push_back(kStar); }
    void form_feed() { glyphs.push_back(kStar); }
};

void append_text(std::string& string, Glyph glyph) {
    const CharacterText& text = kGlyphTexts[glyph];
    string.append(reinterpret_cast<const char*>(text.bytes), text.size);
}

}  // namespace

std::string header_string(std::string_view text, SpecialBits special_bits) {
    const TextRules rules{1, 0, true};
    TextState state;
    HeaderGlyphs header;
    convert_text(rules, state, header,
                 {reinterpret_cast<const unsigned char*>(text.data()), text.size()}, special_bits);
    finish_text(rules, state, header, special_bits);
    std::vector<Glyph>& glyphs = header.glyphs;
    if (glyphs.size() > kHeaderChars) glyphs.resize(kHeaderChars);
    bool one_set = true;
    for (const Glyph glyph : glyphs) one_set = one_set && (in_any_set(glyph) || set_of(glyph) == 0);
    std::string string;
    if (one_set) {
        string.push_back('(');
        for (const Glyph glyph : glyphs) append_text(string, glyph);
        return string + ")";
    }
    string.push_back('[');
    unsigned set = kGlyphSets;  // no string yet
    for (const Glyph glyph : glyphs) {
        const unsigned needed = !in_any_set(glyph) ? set_of(glyph) : set == kGlyphSets ? 0 : set;
        if (needed != set) {
            if (set != kGlyphSets) string += ") ";
            string += std::to_string(needed) + " (";
            set = needed;
        }
        append_text(string, glyph);
    }
    return string + ")]";
}

// A DSC comment takes printable ASCII only, in lines of 255 characters at
// most; the longest comment's label is "%%BeginFeature: *PageSize ".
constexpr std::size_t kCommentText = 200;

std::string comment_text(std::string_view text) {
    std::string plain;
    std::size_t at = 0;
    while (at < text.size() && plain.size() < kCommentText) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c >= 0x20 && c < 0x7F) {
            plain += static_cast<char>(c);
            ++at;
            continue;
        }
        // A sequence is read four bytes at a time.
        unsigned char bytes[4] = {};
        std::memcpy(bytes, text.data() + at, std::min<std::size_t>(4, text.size() - at));
        char32_t code_point = 0;
        const std::size_t length = c >= 0x80 ? whole_utf8_sequence(bytes, code_point) : 0;
        plain += '?';
        at += length != 0 ? length : 1;
    }
    return plain;
}
