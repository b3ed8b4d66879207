#pragma once

#include <cstddef>
#include <string_view>

#include "job/body/body_loop.h"
#include "job/io/text_mode_reader.h"
#include "job/io/text_mode_writer.h"
#include "job/job_settings.h"

// How a job ended: written, or the stream that failed first.
// spool_failed: the temporary file that holds a stream for its second
// reading could not be made or written.
enum class JobStatus {
    written,
    prolog_read_failed,
    input_read_failed,
    output_write_failed,
    spool_failed
};

// Writes one PostScript job: the prolog copied unchanged, the setup lines
// of the settings, every text line as a string shown with `show`, and the
// trailer. It closes no stream; the output is complete only once flushed.
class JobWriter {
   public:
    // PostScript limits a string to this many characters.
    static constexpr std::size_t kMaxStringChars = kStringCharLimit;

    // `kernel` picks the machine code of the body loop; every kernel
    // writes the same job.
    static JobStatus write_job(TextModeReader& prolog, TextModeReader& input,
                               TextModeWriter& output, const JobSettings& settings,
                               const BodyKernel& kernel = chosen_body_kernel());

   private:
    JobWriter(TextModeWriter& output, const JobSettings& settings);

    void copy_prolog(TextModeReader& prolog);
    void write_setup();
    void write_body(TextModeReader& input, const BodyKernel& kernel);
    void write_trailer();

    TextModeWriter& output_;
    const JobSettings& settings_;
    BodyTables tables_;
};
