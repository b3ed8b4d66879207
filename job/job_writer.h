#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "job/job_settings.h"
#include "job/text_mode_reader.h"
#include "job/text_mode_writer.h"
#include "job/utf8_decoder.h"

// How a job ended: written, or the stream that failed first.
enum class JobStatus { written, prolog_read_failed, input_read_failed, output_write_failed };

// Writes one PostScript job: the prolog copied unchanged, the setup lines
// of the settings, every text line as a string shown with `show`, and the
// trailer. It closes no stream; the output is complete only once flushed.
class JobWriter {
   public:
    // PostScript limits a string to this many characters.
    static constexpr std::size_t kMaxStringChars = 65535;

    static JobStatus write_job(TextModeReader& prolog, TextModeReader& input,
                               TextModeWriter& output, const JobSettings& settings);

   private:
    // What a byte becomes in a string when that is a few bytes with no LF:
    // `size` bytes of `bytes`, counting as `chars` characters. Empty (size
    // 0) for line end and form feed.
    struct ShortText {
        unsigned char bytes[16];
        unsigned char size;
        unsigned char chars;
    };
    static std::array<ShortText, 256> make_short_texts(const JobSettings& settings);

    JobWriter(TextModeWriter& output, const JobSettings& settings);

    void copy_prolog(TextModeReader& prolog);
    void write_setup();
    void write_body(TextModeReader& input);
    void write_trailer();

    void convert_span(std::span<const unsigned char> bytes);
    void convert_byte(unsigned char c);
    void end_line();
    void next_page();
    void next_string(std::string_view between);
    void close_string();
    void open_string();
    void add_to_string(std::size_t chars);
    void write_tab();

    // UTF-8 text (/U): runs of bytes 0x80 to 0xFF through the decoder.
    const unsigned char* convert_utf8(const unsigned char* at, const unsigned char* end,
                                      unsigned char*& out, std::size_t& chars);
    void feed_utf8(unsigned char byte, std::size_t offset);
    void write_character(char32_t code_point);
    void write_stars(std::size_t count);

    TextModeWriter& output_;
    const JobSettings& settings_;
    std::int16_t line_count_ = 0;
    std::size_t string_chars_ = 0;
    // Characters of the line in the strings before this one: a line split
    // at the string limit goes on in the same column.
    std::size_t split_chars_ = 0;
    Utf8Decoder decoder_;
    // Where the span being converted begins, and how many bytes of the
    // text came before it: a byte-order mark prints only inside the text.
    const unsigned char* span_begin_ = nullptr;
    std::size_t span_offset_ = 0;
    std::array<ShortText, 256> short_texts_;
};
