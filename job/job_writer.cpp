#include "job/job_writer.h"

#include <array>
#include <string_view>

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

}  // namespace

JobWriter::JobWriter(TextModeWriter& output, const JobSettings& settings)
    : output_(output),
      settings_(settings),
      tables_(make_body_tables(settings.tab_fill, settings.page_length, settings.utf8,
                               settings.tab_stop_width)) {}

JobStatus JobWriter::write_job(TextModeReader& prolog, TextModeReader& input,
                               TextModeWriter& output, const JobSettings& settings,
                               KernelPath path) {
    JobWriter writer(output, settings);
    writer.copy_prolog(prolog);
    if (prolog.failed()) return JobStatus::prolog_read_failed;
    if (output.failed()) return JobStatus::output_write_failed;
    writer.write_setup();
    writer.write_body(input, body_kernel(path));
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
// The body loop finds the CR LF pairs of a file itself, in its one pass.
void JobWriter::write_body(TextModeReader& input, BodyKernel kernel) {
    input.leave_pairs_to_caller();
    const bool pairs = input.pairs_left_to_caller();
    BodyState state;
    output_.write_byte('(');
    for (auto text = input.read_span(); !text.empty() && !output_.failed();
         text = input.read_span())
        kernel(tables_, state, output_, text, pairs);
    finish_body(state, output_);
}

void JobWriter::write_trailer() {
    output_.write_byte(')');
    output_.write_text(kShow);
    output_.write_text(kPageEnd);
    output_.write_byte(kEndOfJob);
}
