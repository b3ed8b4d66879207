#include "app/run_sequence.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "app/console.h"
#include "app/job_title.h"
#include "app/messages.h"
#include "app/prolog_path.h"
#include "app/standard_streams.h"
#include "job/io/stream_table.h"
#include "job/job_writer.h"
#include "job/structured_job.h"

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
    if (status == JobStatus::spool_failed) {
        console.say(messages::kCannotSpool, files.input_name);
        return kFailure;
    }
    if (status == JobStatus::written && closed) {
        console.say(messages::kWritten, files.output_name);
        return kSuccess;
    }
    console.say(messages::kCannotWrite, files.output_name);
    return kFailure;
}

bool open_input(TextModeReader& input, const char* name, const StandardStreams& standard) {
    if (!names_standard_stream(name, STDIN_FILENO)) return input.open(name);
    return !standard.closed[STDIN_FILENO] && input.attach(STDIN_FILENO);
}

enum class OutputOpening { opened, missing, failed };

// Opens the output without creating it, so that a run refused later leaves
// no new file behind; standard output is taken as it is.
OutputOpening open_output(TextModeWriter& output, const char* name,
                          const StandardStreams& standard) {
    if (names_standard_stream(name, STDOUT_FILENO)) {
        if (standard.closed[STDOUT_FILENO]) return OutputOpening::failed;
        output.attach(STDOUT_FILENO, kBlockSizeByKind);
        return OutputOpening::opened;
    }
    if (output.open_existing(name)) return OutputOpening::opened;
    return errno == ENOENT ? OutputOpening::missing : OutputOpening::failed;
}

// Whether a missing output could be made, found by making it and removing
// it again: the refusal then names the output, as when it had been opened
// before the prolog. O_EXCL makes sure the file removed is this one.
bool could_create(const char* name) {
    const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return errno == EEXIST;
    close(fd);
    unlink(name);
    return true;
}

// Readies the output for the job once nothing stands against it: a missing
// file is created, an existing one cut; standard output is written at the
// shell's offset and never cut.
bool make_ready(TextModeWriter& output, const char* name, OutputOpening opening) {
    if (opening == OutputOpening::missing) return output.open(name);
    if (names_standard_stream(name, STDOUT_FILENO)) return true;
    return output.truncate();
}

// The input, the output and the prolog are all opened before the output
// loses anything: it is cut, or created, only once it is known to be
// neither the input nor the prolog and the prolog can be read.
int convert(Console& console, const JobFiles& files, const JobSettings& settings,
            const StandardStreams& standard) {
    StreamTable streams;
    TextModeReader input;
    TextModeWriter output;
    TextModeReader prolog;
    if (!open_input(input, files.input_name, standard))
        return refuse(console, streams, messages::kCannotOpenInput, files.input_name);
    streams.add(input);
    const OutputOpening opening = open_output(output, files.output_name, standard);
    if (opening == OutputOpening::failed)
        return refuse(console, streams, messages::kCannotOpenOutput, files.output_name);
    streams.add(output);
    if (same_regular_file(output.identity(), input.identity()))
        return refuse(console, streams, messages::kOutputIsInput, files.output_name);
    if (!prolog.open(files.prolog_path.c_str())) {
        if (opening == OutputOpening::missing && !could_create(files.output_name))
            return refuse(console, streams, messages::kCannotOpenOutput, files.output_name);
        return refuse(console, streams, messages::kCannotOpenProlog, files.prolog_path);
    }
    streams.add(prolog);
    if (same_regular_file(output.identity(), prolog.identity()))
        return refuse(console, streams, messages::kOutputIsProlog, files.output_name);
    if (!make_ready(output, files.output_name, opening))
        return refuse(console, streams, messages::kCannotOpenOutput, files.output_name);

    console.say(messages::kWriting);
    const JobStatus status =
        settings.structured
            ? write_structured_job(
                  prolog, input, output, settings,
                  job_title(settings, files.input_name,
                            names_standard_stream(files.input_name, STDIN_FILENO), input))
            : JobWriter::write_job(prolog, input, output, settings);
    const bool closed = streams.close_all();
    return report(console, status, closed, files);
}

// Prints why the options refuse the run.
void say_refusal(Console& console, const OptionsResult& options) {
    switch (options.refusal) {
        case Refusal::none:
            break;
        case Refusal::tab:
            console.say(messages::kBadTab);
            break;
        case Refusal::font:
            console.say(messages::kBadFont);
            break;
        case Refusal::point_size:
            console.say(messages::kBadPointSize);
            break;
        case Refusal::page_length:
            console.say(messages::kBadPageLength);
            break;
        case Refusal::unknown_option:
            console.say(messages::kUnknownOption, options.unknown_option);
            break;
        case Refusal::paper:
            console.say(messages::kUnknownPaper, options.unknown_paper);
            break;
    }
}

// "--help", "-h" and "--version" alone; true when `arg` was one of them.
bool answer_query(std::string_view arg) {
    Console console(STDOUT_FILENO);
    if (arg == "--help" || arg == "-h") {
        console.say(messages::kUsage);
        return true;
    }
    if (arg == "--version") {
        console.say(messages::kVersion, VANTREL_VERSION);
        return true;
    }
    return false;
}

// Console text goes to standard error when the job goes to standard output.
int console_fd(const char* output_name, const StandardStreams& standard) {
    if (output_name == nullptr) return STDOUT_FILENO;
    if (names_standard_stream(output_name, STDOUT_FILENO)) return STDERR_FILENO;
    // A closed standard output now holds /dev/null, which says nothing of
    // where the job goes.
    return standard.closed[STDOUT_FILENO] ? STDOUT_FILENO : console_fd_for(output_name);
}

}  // namespace

int run_sequence(ArgumentList args) {
    const StandardStreams standard = guard_standard_descriptors();
    if (!standard.guarded) return kFailure;
    if (args.size() == 2 && answer_query(args[1])) return kSuccess;
    const char* output_name = args.size() > 2 ? args[2] : nullptr;
    Console console(console_fd(output_name, standard));
    if (args.size() < 3) {
        console.say(messages::kUsage);
        return kFailure;
    }
    const OptionsResult options = read_options(args);
    if (options.refusal != Refusal::none) {
        say_refusal(console, options);
        return kFailure;
    }
    const JobFiles files{args[1], args[2], prolog_path_for(program_path(args[0]))};
    return convert(console, files, options.settings, standard);
}
