#include "job/job_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>

#include "job/code_page_1252.h"
#include "job/tab_stops.h"

namespace {

constexpr std::string_view kShow = "show\n";
constexpr std::string_view kPageEnd = "FF \n";
constexpr std::string_view kMargin = "/tlxoff 18 def \n";
constexpr std::string_view kInit = "Init\n";
constexpr std::string_view kLandscape = "LAND\n";
constexpr std::string_view kCompressed = "Cmp+\n";
constexpr std::string_view kNormal = "Norm\n";
constexpr std::array<std::string_view, 3> kFontLines = {"1FONT\n", "2FONT\n", "3FONT\n"};
constexpr std::string_view kPointSize = "/CurPoint %5.2f def\nNewFont\n";
constexpr unsigned char kEndOfJob = 0x04;
// What comes between two strings, written in one piece: the close and
// "show", the line or page command, if any, and the next open.
constexpr std::string_view kNextLine = ")show\nCRLF\n(";
constexpr std::string_view kNextPage = ")show\nFF \n(";
constexpr std::string_view kNextString = ")show\n(";
constexpr std::string_view kBlanks = "                ";
constexpr char32_t kByteOrderMark = 0xFEFF;

// How a byte of code page 1252 goes into a string with UTF-8 text: from
// 0x80 as an octal escape ("\\351"), so that the job stays 7-bit; 0, a
// character that the code page lacks, as "*".
struct CharacterText {
    char bytes[4];
    unsigned char size;
};

constexpr std::array<CharacterText, 256> make_character_texts() {
    std::array<CharacterText, 256> texts{};
    for (int byte = 0; byte < 256; ++byte) {
        CharacterText& text = texts[static_cast<std::size_t>(byte)];
        if (byte == 0) {
            text = {{'*'}, 1};
        } else if (byte < 0x80) {
            text = {{static_cast<char>(byte)}, 1};
        } else {
            text = {{'\\', static_cast<char>('0' + (byte >> 6)),
                     static_cast<char>('0' + (byte >> 3 & 7)), static_cast<char>('0' + (byte & 7))},
                    4};
        }
    }
    return texts;
}
constexpr auto kCharacterTexts = make_character_texts();

// A byte that goes into a string as it is: 0x20 to 0x7F, less the three
// that are escaped.
constexpr bool is_printable(unsigned char c) {
    return c >= 0x20 && c <= 0x7F && c != '\\' && c != '(' && c != ')';
}

// Sixteen bytes at once, as a vector that the compiler maps to the
// machine's vector registers; each comparison gives 0xFF in the bytes
// that pass it.
using Bytes16 = unsigned char __attribute__((vector_size(16)));
using Words2 = std::uint64_t __attribute__((vector_size(16)));

// The place in memory of the first byte of `word` that is not zero.
std::size_t first_marked_byte(std::uint64_t word) {
    const int bit = std::endian::native == std::endian::little ? std::countr_zero(word)
                                                               : std::countl_zero(word);
    return static_cast<std::size_t>(bit / 8);
}

// How many bytes at the start of `bytes` are printable.
std::size_t printable_prefix(Bytes16 bytes) {
    const auto unprintable = reinterpret_cast<Words2>((bytes < 0x20) | (bytes > 0x7F) |
                                                      (bytes == '\\') | ((bytes | 1) == ')'));
    if (unprintable[0] != 0) return first_marked_byte(unprintable[0]);
    if (unprintable[1] != 0) return 8 + first_marked_byte(unprintable[1]);
    return 16;
}

}  // namespace

// The table of short texts: a printable byte itself, a backslash and an
// escaped byte, "*" for the other bytes, and `tab_fill` for a tab when it
// fits. Line end and form feed, a tab too long or at tab stops, and with
// UTF-8 the bytes from 0x80, stay empty.
std::array<JobWriter::ShortText, 256> JobWriter::make_short_texts(const JobSettings& settings) {
    const std::string_view tab_fill = settings.tab_fill;
    std::array<ShortText, 256> texts{};
    for (int c = 0; c < 256; ++c) {
        const auto byte = static_cast<unsigned char>(c);
        ShortText& text = texts[byte];
        if (byte == '\\' || byte == '(' || byte == ')') {
            text = {{'\\', byte}, 2, 1};
        } else if (is_printable(byte)) {
            text = {{byte}, 1, 1};
        } else if (byte == '\t') {
            if (settings.tab_stop_width != 0 || tab_fill.size() > sizeof text.bytes) continue;
            tab_fill.copy(reinterpret_cast<char*>(text.bytes), tab_fill.size());
            text.size = text.chars = static_cast<unsigned char>(tab_fill.size());
        } else if (byte != '\n' && byte != '\f' && !(settings.utf8 && byte >= 0x80)) {
            text = {{'*'}, 1, 1};
        }
    }
    return texts;
}

JobWriter::JobWriter(TextModeWriter& output, const JobSettings& settings)
    : output_(output), settings_(settings), short_texts_(make_short_texts(settings)) {}

JobStatus JobWriter::write_job(TextModeReader& prolog, TextModeReader& input,
                               TextModeWriter& output, const JobSettings& settings) {
    JobWriter writer(output, settings);
    writer.copy_prolog(prolog);
    if (prolog.failed()) return JobStatus::prolog_read_failed;
    if (output.failed()) return JobStatus::output_write_failed;
    writer.write_setup();
    writer.write_body(input);
    if (input.failed()) return JobStatus::input_read_failed;
    if (output.failed()) return JobStatus::output_write_failed;
    writer.write_trailer();
    return output.failed() ? JobStatus::output_write_failed : JobStatus::written;
}

void JobWriter::copy_prolog(TextModeReader& prolog) {
    for (auto text = prolog.read_span(); !text.empty() && !output_.failed();
         text = prolog.read_span())
        output_.write_text({reinterpret_cast<const char*>(text.data()), text.size()});
}

void JobWriter::write_setup() {
    output_.write_text(kMargin);
    output_.write_text(kInit);
    if (settings_.landscape) output_.write_text(kLandscape);
    output_.write_text(settings_.compressed ? kCompressed : kNormal);
    output_.write_text(kFontLines[static_cast<std::size_t>(settings_.font_number - 1)]);
    if (settings_.point_size != 0.0f) output_.write_formatted(kPointSize, settings_.point_size);
}

// Stops at the end of the input, or as soon as the output has failed, so
// that a full disk does not make the rest of a large file pass in vain.
void JobWriter::write_body(TextModeReader& input) {
    line_count_ = 0;
    open_string();
    for (auto text = input.read_span(); !text.empty() && !output_.failed();
         text = input.read_span()) {
        convert_span(text);
        span_offset_ += text.size();
    }
    write_stars(decoder_.interrupt());  // a sequence cut by the end
}

// The bytes that the fast path leaves: tabs, line ends, form feeds, and
// every byte once the string is full.
inline void JobWriter::convert_byte(unsigned char c) {
    switch (c) {
        case '\f':
            next_page();
            return;
        case '\n':
            end_line();
            return;
        case '\t':  // only at tab stops, or when longer than a short text
            write_tab();
            return;
        default: {
            const ShortText& text = short_texts_[c];
            add_to_string(text.chars);
            output_.write_plain(text.bytes, text.size);
            return;
        }
    }
}

inline void JobWriter::end_line() {
    split_chars_ = 0;
    if (++line_count_ == settings_.page_length)
        next_page();
    else
        next_string(kNextLine);
}

inline void JobWriter::next_page() {
    next_string(kNextPage);
    split_chars_ = 0;
    line_count_ = 0;
}

// `between` closes the string, shows it and opens the next one.
inline void JobWriter::next_string(std::string_view between) {
    output_.write_text(between);
    string_chars_ = 0;
}

// The fast path. The reader hands out its translated buffer whole.
// Sixteen bytes at a time are stored into the output buffer and kept as
// far as they print as they are; the byte that stops them goes in through
// the table of short texts (itself, an escape, "*" or the tab's blanks),
// and only line ends, form feeds and a full string take the slower way
// through convert_byte.
void JobWriter::convert_span(std::span<const unsigned char> bytes) {
    const unsigned char* at = bytes.data();
    const unsigned char* const end = at + bytes.size();
    span_begin_ = at;
    // The output position and the string length live in locals here: a
    // store into the buffer could alias the members, which the compiler
    // would then reload after every store.
    unsigned char* out = output_.cursor();
    unsigned char* const block_end = output_.block_end();
    std::size_t chars = string_chars_;
    // A character begun in the last span.
    if (decoder_.pending() != 0) at = convert_utf8(at, end, out, chars);
    while (at != end) {
        if (out >= block_end) {
            output_.advance_to(out);
            out = output_.cursor();
        }
        if (end - at >= 16 && chars + 16 <= kMaxStringChars) {
            // Sixteen bytes are stored, and kept as far as they are printable.
            Bytes16 piece;
            std::memcpy(&piece, at, sizeof piece);
            const std::size_t printable = printable_prefix(piece);
            std::memcpy(out, &piece, sizeof piece);
            out += printable;
            chars += printable;
            at += printable;
            if (printable == 16) continue;
        }
        const unsigned char c = *at++;
        const ShortText& text = short_texts_[c];
        if (text.size == 0 && c >= 0x80) {  // only with UTF-8
            at = convert_utf8(at - 1, end, out, chars);
            continue;
        }
        if (text.size == 0 || chars + text.chars > kMaxStringChars) {
            output_.advance_to(out);
            string_chars_ = chars;
            convert_byte(c);
            out = output_.cursor();
            chars = string_chars_;
            continue;
        }
        std::memcpy(out, text.bytes, sizeof text.bytes);
        out += text.size;
        chars += text.chars;
    }
    output_.advance_to(out);
    string_chars_ = chars;
}

void JobWriter::write_trailer() {
    close_string();
    output_.write_text(kPageEnd);
    output_.write_byte(kEndOfJob);
}

void JobWriter::close_string() {
    output_.write_byte(')');
    output_.write_text(kShow);
}

void JobWriter::open_string() {
    output_.write_byte('(');
    string_chars_ = 0;
}

// A line longer than a PostScript string can hold goes on in a new string
// on the same printed line: no line end, no page count.
void JobWriter::add_to_string(std::size_t chars) {
    if (string_chars_ + chars > kMaxStringChars) {
        split_chars_ += string_chars_;
        next_string(kNextString);
    }
    string_chars_ += chars;
}

// `tab_fill`, or with tab stops the blanks that reach the next one. The
// blanks of one tab stay together in one string.
void JobWriter::write_tab() {
    const std::size_t width =
        settings_.tab_stop_width != 0
            ? blanks_to_tab_stop(split_chars_ + string_chars_,
                                 static_cast<std::size_t>(settings_.tab_stop_width))
            : settings_.tab_fill.size();
    add_to_string(width);
    if (settings_.tab_stop_width == 0) {
        output_.write_plain(reinterpret_cast<const unsigned char*>(settings_.tab_fill.data()),
                            width);
        return;
    }
    for (std::size_t left = width; left > 0;) {
        const std::size_t n = std::min(left, kBlanks.size());
        output_.write_plain(reinterpret_cast<const unsigned char*>(kBlanks.data()), n);
        left -= n;
    }
}

// UTF-8 text from `at`, a byte from 0x80 or the rest of a character
// begun in the last span, up to the next byte that needs more than this:
// ASCII that prints as it is goes on sixteen bytes at a time as in
// convert_span, any other ASCII byte ends a sequence left open and the
// run. `out` and `chars` are the caller's output position and string
// length. A whole well-formed sequence goes straight in; the bytes of a bad
// one, or of one that the end of the span cuts, go through the decoder one
// by one, and a sequence still open at `end` goes on in the next span.
// Returns where the run ends.
const unsigned char* JobWriter::convert_utf8(const unsigned char* at, const unsigned char* end,
                                             unsigned char*& out, std::size_t& chars) {
    unsigned char* const block_end = output_.block_end();
    char32_t code_point = 0;
    while (at != end) {
        if (out >= block_end) {
            output_.advance_to(out);
            out = output_.cursor();
        }
        if (*at < 0x80) {
            if (decoder_.pending() != 0) {
                output_.advance_to(out);
                string_chars_ = chars;
                write_stars(decoder_.interrupt());
                out = output_.cursor();
                chars = string_chars_;
            }
            if (end - at < 16 || chars + 16 > kMaxStringChars) break;
            Bytes16 piece;
            std::memcpy(&piece, at, sizeof piece);
            const std::size_t printable = printable_prefix(piece);
            std::memcpy(out, &piece, sizeof piece);
            out += printable;
            chars += printable;
            at += printable;
            if (printable == 0 || at == end || *at < 0x80) break;
            continue;
        }
        const std::size_t length =
            decoder_.pending() == 0 && chars < kMaxStringChars && end - at >= 4
                ? whole_utf8_sequence(at, code_point)
                : 0;
        if (length == 0) {
            output_.advance_to(out);
            string_chars_ = chars;
            feed_utf8(*at, span_offset_ + static_cast<std::size_t>(at - span_begin_));
            out = output_.cursor();
            chars = string_chars_;
            ++at;
            continue;
        }
        at += length;
        if (code_point == kByteOrderMark &&
            span_offset_ + static_cast<std::size_t>(at - span_begin_) == 3)
            continue;  // the text begins with it
        const CharacterText& text = kCharacterTexts[code_page_1252_byte(code_point)];
        std::memcpy(out, text.bytes, 4);
        out += text.size;
        ++chars;
    }
    return at;
}

// One byte through the decoder; `offset` is its place in the text.
void JobWriter::feed_utf8(unsigned char byte, std::size_t offset) {
    const Utf8Step step = decoder_.feed(byte);
    write_stars(step.stars);
    if (step.code_point == Utf8Step::kNone) return;
    // A byte-order mark is three bytes long: the text begins with it when
    // this is the text's third byte.
    if (step.code_point == kByteOrderMark && offset == 2) return;
    write_character(step.code_point);
}

// A character of code page 1252, its plain look-alike, or else "*".
void JobWriter::write_character(char32_t code_point) {
    const CharacterText& text = kCharacterTexts[code_page_1252_byte(code_point)];
    add_to_string(1);
    output_.write_plain(reinterpret_cast<const unsigned char*>(text.bytes), text.size);
}

void JobWriter::write_stars(std::size_t count) {
    for (; count > 0; --count) {
        add_to_string(1);
        output_.write_plain(reinterpret_cast<const unsigned char*>("*"), 1);
    }
}
