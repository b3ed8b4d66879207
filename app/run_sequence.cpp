#include "app/run_sequence.h"

#include <string>

#include "app/console.h"
#include "app/messages.h"
#include "app/prolog_path.h"
#include "job/job_writer.h"
#include "job/stream_table.h"

namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;

// The names of one conversion, as typed and as found.
struct JobFiles {
    const char* input_name;
    const char* output_name;
    std::string prolog_path;
};

bool same_regular_file(const FileIdentity& a, const FileIdentity& b) {
    return a.regular && b.regular && same_file(a, b);
}

// Prints `message` with `name`, closes every stream and gives the failure
// status.
int refuse(Console& console, StreamTable& streams, std::string_view message,
           std::string_view name) {
    console.say(message, name);
    streams.close_all();
    return kFailure;
}

int report(Console& console, JobStatus status, bool closed, const JobFiles& files) {
    if (status == JobStatus::prolog_read_failed) {
        console.say(messages::kCannotRead, files.prolog_path);
        return kFailure;
    }
    if (status == JobStatus::input_read_failed) {
        console.say(messages::kCannotRead, files.input_name);
        return kFailure;
    }
    if (status == JobStatus::written && closed) {
        console.say(messages::kWritten, files.output_name);
        return kSuccess;
    }
    console.say(messages::kCannotWrite, files.output_name);
    return kFailure;
}

// The output is opened without cutting it; it loses its content only once
// it is known to be neither the input nor the prolog. A missing prolog
// still leaves it empty.
int convert(Console& console, const JobFiles& files, const JobSettings& settings) {
    StreamTable streams;
    TextModeReader input;
    TextModeWriter output;
    TextModeReader prolog;
    if (!input.open(files.input_name))
        return refuse(console, streams, messages::kCannotOpenInput, files.input_name);
    streams.add(input);
    if (!output.open(files.output_name))
        return refuse(console, streams, messages::kCannotOpenOutput, files.output_name);
    streams.add(output);
    if (same_regular_file(output.identity(), input.identity()))
        return refuse(console, streams, messages::kOutputIsInput, files.output_name);
    if (!prolog.open(files.prolog_path.c_str())) {
        output.truncate();
        return refuse(console, streams, messages::kCannotOpenProlog, files.prolog_path);
    }
    streams.add(prolog);
    if (same_regular_file(output.identity(), prolog.identity()))
        return refuse(console, streams, messages::kOutputIsProlog, files.output_name);
    if (!output.truncate())
        return refuse(console, streams, messages::kCannotOpenOutput, files.output_name);

    console.say(messages::kWriting);
    const JobStatus status = JobWriter::write_job(prolog, input, output, settings);
    const bool closed = streams.close_all();
    return report(console, status, closed, files);
}

}  // namespace

int run_sequence(ArgumentList args) {
    Console console(console_fd_for(args.size() > 2 ? args[2] : nullptr));
    if (args.size() < 3) {
        console.say(messages::kUsage);
        return kFailure;
    }
    const OptionsResult options = read_options(args);
    if (!options.accepted) {
        console.say(options.refusal);
        return kFailure;
    }
    const JobFiles files{args[1], args[2], prolog_path_for(program_path(args[0]))};
    return convert(console, files, options.settings);
}
