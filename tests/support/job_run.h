#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "job/job_settings.h"
#include "job/job_writer.h"
#include "tests/support/temp_dir.h"

// What the job writer left: its status and the bytes of the output file.
struct JobRun {
    JobStatus status;
    std::string output;
};

// Writes `prolog_bytes` and `input_bytes` as the files "prolog" and "in" of `dir` and
// their job to its file "out" through the program's own streams, each at
// its own block size, through the body loop of `kernel`.
JobRun run_job_in(const TempDir& dir, std::string_view prolog_bytes, std::string_view input_bytes,
                  const JobSettings& settings, std::size_t prolog_block, std::size_t input_block,
                  std::size_t output_block, const BodyKernel& kernel = chosen_body_kernel());
