/*
 * Passes given bytes through real files, the program's text streams and its job writer, then reads
 * the job back.
 */
#include "tests/support/job_run.h"

#include <gtest/gtest.h>

JobRun run_job_in(const TempDir& dir, std::string_view prolog_bytes, std::string_view input_bytes,
                  const JobSettings& settings, std::size_t prolog_block, std::size_t input_block,
                  std::size_t output_block, const BodyKernel& kernel) {
    write_file(dir.file("prolog"), prolog_bytes);
    write_file(dir.file("in"), input_bytes);
    TextModeReader prolog;
    TextModeReader input;
    TextModeWriter output;
    // EXPECT rather than ASSERT, which needs a function that returns void.
    EXPECT_TRUE(prolog.open(dir.file("prolog").c_str(), prolog_block));
    EXPECT_TRUE(input.open(dir.file("in").c_str(), input_block));
    EXPECT_TRUE(output.open(dir.file("out").c_str(), output_block) && output.truncate());
    const JobStatus status = JobWriter::write_job(prolog, input, output, settings, kernel);
    // Closed before the read below, so that anything written on closing is included.
    EXPECT_TRUE(output.close());
    return {status, read_file(dir.file("out"))};
}
