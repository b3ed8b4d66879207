#include "job/body/body_tables.h"

#include <string>

#include "job/io/text_mode_writer.h"
#include "job/text/character_text.h"

namespace {

// What comes between two strings: the close and "show", the line or page
// command, if any, and the next open.
constexpr std::string_view kNextLine = ")show\nCRLF\n(";
constexpr std::string_view kNextPage = ")show\nFF \n(";
constexpr std::string_view kNextString = ")show\n(";

constexpr std::uint64_t kLineOne = std::uint64_t{1} << 32;
constexpr std::uint64_t kKeepLines = ~std::uint64_t{0} << 32;
constexpr std::uint64_t kKeepAll = ~std::uint64_t{0};

// The text stored as it leaves, through the writer's one LF rule.
ByteText text_of(std::string_view text, std::uint64_t keep, std::uint64_t add) {
    ByteText stored{};
    unsigned char* const end = store_dos_text(stored.bytes, text);
    stored.bytes[ByteText::kSizeAt] = static_cast<unsigned char>(end - stored.bytes);
    stored.keep = keep;
    stored.add = add;
    return stored;
}

}  // namespace

// A printable byte is its string text (job/text/character_text.h), a tab its blanks (exact when
// they do not fit), an LF the line end and a form feed the page end; every other byte is "*". With
// UTF-8 text the bytes from 0x80, and with tab stops the tab, are exact: the fast loop hands each
// to the exact routine's rules.
BodyTables make_body_tables(std::string_view tab_fill, std::int16_t page_length, bool utf8,
                            std::int16_t tab_stop_width) {
    static_assert(kNextLine.size() + 2 <= ByteText::kSizeAt);  // its two LFs become CR LF
    BodyTables tables{};
    tables.tab_fill = tab_fill;
    tables.page_length = static_cast<std::uint32_t>(page_length);
    tables.utf8 = utf8;
    tables.tab_stop_width = static_cast<std::uint32_t>(tab_stop_width);
    tables.next_string = text_of(kNextString, kKeepAll, 0);
    for (std::size_t set = 0; set < tables.select_set.size(); ++set)
        tables.select_set[set] = text_of(set_change_text(static_cast<unsigned>(set)), kKeepAll, 0);
    // A tab to a stop, which the fast loop writes itself, adds up to that many.
    tables.widest = tab_stop_width > 1 ? tables.tab_stop_width : 1;
    for (std::size_t c = 0; c < tables.texts.size(); ++c) {
        ByteText& text = tables.texts[c];
        const auto byte = static_cast<char>(c);
        const bool exact_tab =
            byte == '\t' && (tab_stop_width != 0 || tab_fill.size() > ByteText::kSizeAt);
        if ((utf8 && c >= 0x80) || exact_tab) {
            text = text_of("", kKeepAll, ByteText::kExact);
        } else if (c >= 0x20 && c <= 0x7F) {
            const CharacterText string = string_text(static_cast<unsigned char>(c));
            text = text_of({reinterpret_cast<const char*>(string.bytes), string.size}, kKeepAll, 1);
        } else if (byte == '\t') {
            text = text_of(tab_fill, kKeepAll, tab_fill.size());
            if (tab_fill.size() > tables.widest) tables.widest = tab_fill.size();
        } else if (byte == '\n') {
            text = text_of(kNextLine, kKeepLines, kLineOne);
        } else if (byte == '\f') {
            text = text_of(kNextPage, 0, 0);
        } else {
            text = text_of("*", kKeepAll, 1);
        }
    }
    return tables;
}
