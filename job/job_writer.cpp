/*
 * Streams one job into the output in a fixed order: prolog, setup lines, body, trailer. The steps
 * return nothing; write_job learns of trouble from the failure flags that the readers and the
 * output keep. The parenthesis that the body opens is closed only by the trailer.
 */
#include "job/job_writer.h"

#include <string_view>

#include "job/body/line_ends.h"
#include "job/setup_words.h"

namespace {

// The LF in these strings leaves as CR LF, as write_text expands it.
constexpr std::string_view kShow = "show\n";
constexpr std::string_view kPageEnd = "FF \n";
constexpr std::string_view kMargin = "/tlxoff 18 def \n";
constexpr std::string_view kInit = "Init\n";
constexpr std::string_view kLandscape = "LAND\n";
constexpr unsigned char kEndOfJob = 0x04;

}  // namespace

JobWriter::JobWriter(TextModeWriter& output, const JobSettings& settings)
    : output_(output),
      settings_(settings),
      tables_(make_body_tables(settings.tab_fill, settings.page_length, settings.utf8,
                               settings.tab_stop_width)) {}

JobStatus JobWriter::write_job(TextModeReader& prolog, TextModeReader& input,
                               TextModeWriter& output, const JobSettings& settings,
                               const BodyKernel& kernel) {
    JobWriter writer(output, settings);
    writer.copy_prolog(prolog);
    // Asked before the output, so a prolog read error is the one reported when both have failed.
    if (prolog.failed()) return JobStatus::prolog_read_failed;
    if (output.failed()) return JobStatus::output_write_failed;
    writer.write_setup();
    writer.write_body(input, kernel);
    // An empty span does not tell the body loop why the input ended. Returning here leaves the
    // string unclosed and the end-of-job byte unsent.
    if (input.failed()) return JobStatus::input_read_failed;
    if (output.failed()) return JobStatus::output_write_failed;
    writer.write_trailer();
    return output.failed() ? JobStatus::output_write_failed : JobStatus::written;
}

void JobWriter::copy_prolog(TextModeReader& prolog) {
    // Kept across spans, since a read may end between a CR and its LF.
    TextCopy copy;
    for (auto text = prolog.read_span(); !text.empty() && !output_.failed();
         text = prolog.read_span())
        copy_text(copy, output_, text);
    finish_copy(copy, output_);
}

void JobWriter::write_setup() {
    output_.write_text(kMargin);
    output_.write_text(kInit);
    if (settings_.landscape) output_.write_text(kLandscape);
    write_font_setup(output_, settings_);
}

// Stops at the end of the input, or as soon as the output has failed, so
// that a full disk does not make the rest of a large file pass in vain.
void JobWriter::write_body(TextModeReader& input, const BodyKernel& kernel) {
    BodyState state;
    output_.write_byte('(');
    for (auto text = input.read_span(); !text.empty() && !output_.failed();
         text = input.read_span())
        kernel.convert(tables_, state, output_, text);
    kernel.finish(tables_, state, output_);
}

// After the closing parenthesis come show, CR LF, FF and a blank, CR LF, then 0x04 with no line
// end.
void JobWriter::write_trailer() {
    output_.write_byte(')');
    output_.write_text(kShow);
    output_.write_text(kPageEnd);
    output_.write_byte(kEndOfJob);
}
