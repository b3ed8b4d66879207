#include "job/text/code_page_1252.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

// The C library's own table of code page 1252: the byte of `code_point`,
// or 0 when it has none.
class LibraryTable {
   public:
    LibraryTable() : cd_(iconv_open("CP1252", "UTF-32LE")) {}
    ~LibraryTable() {
        if (valid()) iconv_close(cd_);
    }
    LibraryTable(const LibraryTable&) = delete;
    LibraryTable& operator=(const LibraryTable&) = delete;

    // iconv_open gives (iconv_t)-1 when it has no such table.
    bool valid() const { return reinterpret_cast<std::intptr_t>(cd_) != -1; }
    unsigned char byte_of(char32_t code_point) {
        char in[4] = {static_cast<char>(code_point & 0xFF),
                      static_cast<char>(code_point >> 8 & 0xFF),
                      static_cast<char>(code_point >> 16 & 0xFF), 0};
        char out[8];
        char* in_at = in;
        char* out_at = out;
        std::size_t in_left = sizeof in;
        std::size_t out_left = sizeof out;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd_, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1) ||
            out_at - out != 1)
            return 0;
        return static_cast<unsigned char>(out[0]);
    }

   private:
    iconv_t cd_;
};

bool is_look_alike(char32_t cp) {
    return cp == 0x2010 || cp == 0x2011 || cp == 0x2012 || cp == 0x2212 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F;
}

// Every code point against the C library's table; controls have no byte
// to print, and the look-alikes are checked below.
TEST(CodePage1252, EveryCodePointAgreesWithTheCLibrary) {
    LibraryTable library;
    if (!library.valid()) GTEST_SKIP() << "no CP1252 in iconv";
    int mapped = 0;
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if ((cp >= 0xD800 && cp <= 0xDFFF) || is_look_alike(cp)) continue;
        const bool control = cp < 0x20 || cp == 0x7F;
        const unsigned char expected = control ? 0 : library.byte_of(cp);
        ASSERT_EQ(expected, code_page_1252_byte(cp))
            << std::hex << "U+" << static_cast<unsigned>(cp);
        mapped += expected != 0;
    }
    EXPECT_EQ(95 + 27 + 96, mapped);  // ASCII, the extras, 0xA0 to 0xFF
}

TEST(CodePage1252, LookAlikes) {
    for (const char32_t hyphen : {U'\u2010', U'\u2011', U'\u2012', U'\u2212'})
        EXPECT_EQ('-', code_page_1252_byte(hyphen)) << std::hex << static_cast<unsigned>(hyphen);
    for (char32_t space = 0x2000; space <= 0x200A; ++space)
        EXPECT_EQ(' ', code_page_1252_byte(space)) << std::hex << static_cast<unsigned>(space);
    EXPECT_EQ(' ', code_page_1252_byte(0x202F));
    // Neighbours that are not look-alikes.
    for (const char32_t other : {U'\u1FFF', U'\u200B', U'\u2015', U'\u202E', U'\u2211', U'\u2213'})
        EXPECT_EQ(0, code_page_1252_byte(other)) << std::hex << static_cast<unsigned>(other);
}

}  // namespace

namespace {

// The first code point of UTF-8 text.
char32_t first_code_point(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    const auto tail = static_cast<unsigned char>(text[1]);
    return static_cast<char32_t>((lead & 0x1Fu) << 6 | (tail & 0x3Fu));
}

struct MarkLetters {
    char32_t mark;
    std::string_view letters;   // ASCII letters
    std::string_view composed;  // the same letters with the mark, in UTF-8
};

// Each composition that code page 1252 has, and no other: a letter and a
// mark compose exactly when the composed letter is on the code page.
TEST(CodePage1252, CombiningMarksComposeExactlyTheLettersOfTheCodePage) {
    const MarkLetters kMarks[] = {
        {0x0300, "AEIOUaeiou", "ÀÈÌÒÙàèìòù"},
        {0x0301, "AEIOUYaeiouy", "ÁÉÍÓÚÝáéíóúý"},
        {0x0302, "AEIOUaeiou", "ÂÊÎÔÛâêîôû"},
        {0x0303, "ANOano", "ÃÑÕãñõ"},
        {0x0308, "AEIOUYaeiouy", "ÄËÏÖÜŸäëïöüÿ"},
        {0x030A, "Aa", "Åå"},
        {0x030C, "SZsz", "ŠŽšž"},
        {0x0327, "Cc", "Çç"},
    };
    std::size_t composed = 0;
    for (char32_t mark = kFirstCombiningMark; mark < kFirstCombiningMark + kCombiningMarks;
         ++mark) {
        const MarkLetters* row = nullptr;
        for (const MarkLetters& marks : kMarks)
            if (marks.mark == mark) row = &marks;
        for (unsigned letter = 0; letter < 0x80; ++letter) {
            const std::size_t at = row != nullptr ? row->letters.find(static_cast<char>(letter))
                                                  : std::string_view::npos;
            const unsigned char expected =
                at == std::string_view::npos
                    ? 0
                    : code_page_1252_byte(first_code_point(row->composed.substr(2 * at)));
            ASSERT_EQ(expected, composed_1252_byte(static_cast<unsigned char>(letter), mark))
                << std::hex << "U+" << static_cast<unsigned>(mark) << " on " << letter;
            composed += expected != 0;
        }
    }
    EXPECT_EQ(58u, composed);
}

}  // namespace
