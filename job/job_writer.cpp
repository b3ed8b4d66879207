#include "job/job_writer.h"

#include <array>
#include <string_view>

namespace {

constexpr std::string_view kShow = "show\n";
constexpr std::string_view kLineEnd = "CRLF\n";
constexpr std::string_view kPageEnd = "FF \n";
constexpr std::string_view kMargin = "/tlxoff 18 def \n";
constexpr std::string_view kInit = "Init\n";
constexpr std::string_view kLandscape = "LAND\n";
constexpr std::string_view kCompressed = "Cmp+\n";
constexpr std::string_view kNormal = "Norm\n";
constexpr std::array<std::string_view, 3> kFontLines = {"1FONT\n", "2FONT\n", "3FONT\n"};
constexpr std::string_view kPointSize = "/CurPoint %5.2f def\nNewFont\n";
constexpr unsigned char kEndOfJob = 0x04;

}  // namespace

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
    for (int c = prolog.read_byte(); c != TextModeReader::kEnd; c = prolog.read_byte()) {
        output_.write_byte(static_cast<unsigned char>(c));
        if (output_.failed()) return;
    }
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
    for (int c = input.read_byte(); c != TextModeReader::kEnd; c = input.read_byte()) {
        convert_byte(c);
        if (output_.failed()) return;
    }
}

void JobWriter::write_trailer() {
    close_string();
    output_.write_text(kPageEnd);
    output_.write_byte(kEndOfJob);
}

void JobWriter::convert_byte(int c) {
    switch (c) {
        case '\f':
            close_string();
            end_page();
            open_string();
            return;
        case '\n':
            end_line();
            return;
        case '\t':
            add_to_string(settings_.tab_fill.size());
            output_.write_text(settings_.tab_fill);
            return;
        case '\\':
        case '(':
        case ')':
            add_to_string(1);
            output_.write_byte('\\');
            output_.write_byte(static_cast<unsigned char>(c));
            return;
        default:
            add_to_string(1);
            output_.write_byte(c >= 0x20 && c <= 0x7F ? static_cast<unsigned char>(c) : '*');
            return;
    }
}

void JobWriter::end_line() {
    ++line_count_;
    close_string();
    if (line_count_ == settings_.page_length)
        end_page();
    else
        output_.write_text(kLineEnd);
    open_string();
}

void JobWriter::end_page() {
    output_.write_text(kPageEnd);
    line_count_ = 0;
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
        close_string();
        open_string();
    }
    string_chars_ += chars;
}
