#include "app/run_sequence.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/console.h"
#include "app/input_list.h"
#include "app/job_title.h"
#include "app/messages.h"
#include "app/output_target.h"
#include "app/process_platform.h"
#include "app/prolog_path.h"
#include "app/standard_streams.h"
#include "job/job_writer.h"
#include "job/layout/sheet_geometry.h"
#include "job/structured_job.h"
#include "options/paper_names.h"

namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;

// The names of one conversion, as typed and as found.
struct JobFiles {
    const char* input_name;
    const char* output_name;
    std::string prolog_path;
};

// Prints `message` with `name` and gives the failure status; the streams
// close as they go out of scope.
int refuse(Console& console, std::string_view message, std::string_view name) {
    console.say(message, name);
    return kFailure;
}

// Reading and writing the same file would read the job as it is written;
// a character device (a terminal, /dev/null) may be both.
bool same_content(const FileIdentity& output, const FileIdentity& other) {
    return same_file(output, other) && !output.character_device;
}

// The input: "-" and the names of standard input read it from where the
// shell left it; a name of a closed standard stream opens nothing.
bool open_input(TextModeReader& input, const char* name, const StandardStreams& standard) {
    if (names_closed_stream(name, StandardStream::input, standard)) return false;
    const NativeFile file = standard_file_named(name, StandardStream::input);
    if (file != kNoFile) return input.attach(file);
    return input.open(name);
}

// The first block of the prolog and of the input, read before the output
// loses anything; the name of the one that cannot be read, else null.
const char* unreadable(TextModeReader& prolog, TextModeReader& input, const JobFiles& files) {
    if (!prolog.read_ahead()) return files.prolog_path.c_str();
    if (!input.read_ahead()) return files.input_name;
    return nullptr;
}

int report(Console& console, JobStatus status, bool closed, const JobFiles& files) {
    if (status == JobStatus::prolog_read_failed)
        return refuse(console, messages::kCannotRead, files.prolog_path);
    if (status == JobStatus::input_read_failed)
        return refuse(console, messages::kCannotRead, files.input_name);
    if (status == JobStatus::spool_failed)
        return refuse(console, messages::kCannotSpool, files.input_name);
    if (status == JobStatus::written && closed) {
        console.say(messages::kWritten, files.output_name);
        return kSuccess;
    }
    return refuse(console, messages::kCannotWrite, files.output_name);
}

// The prolog, opened once the output is known to open: false, with the
// refusal printed, when it cannot be opened or is the output.
bool open_prolog(Console& console, TextModeReader& prolog, const OutputTarget& output,
                 const JobFiles& files) {
    // A FIFO would block the run until something writes it.
    if (!prolog.open_without_waiting(files.prolog_path.c_str())) {
        if (!output_can_be_created(output))
            refuse(console, messages::kCannotOpenOutput, files.output_name);
        else
            refuse(console, messages::kCannotOpenProlog, files.prolog_path);
        return false;
    }
    if (!same_content(output_identity(output), prolog.identity())) return true;
    refuse(console, messages::kOutputIsProlog, files.output_name);
    return false;
}

// The first input (the text, or the list of texts) and the output, opened
// in that order; false, with the refusal printed, when either cannot be,
// or when they are the same file.
bool open_input_and_output(Console& console, TextModeReader& input, OutputTarget& output,
                           const JobFiles& files, const StandardStreams& standard) {
    if (!open_input(input, files.input_name, standard)) {
        refuse(console, messages::kCannotOpenInput, files.input_name);
        return false;
    }
    if (!open_output(output, files.output_name, standard)) {
        refuse(console, messages::kCannotOpenOutput, files.output_name);
        return false;
    }
    if (!same_content(output_identity(output), input.identity())) return true;
    refuse(console, messages::kOutputIsInput, files.output_name);
    return false;
}

// The input, the output and the prolog are all opened, and the first
// blocks of the two read, before the output loses anything: it is cut, or
// created, only once it is known to be neither the input nor the prolog
// and both can be read.
int convert(Console& console, const JobFiles& files, const JobSettings& settings,
            const StandardStreams& standard) {
    TextModeReader input;
    OutputTarget output;
    TextModeReader prolog;
    if (!open_input_and_output(console, input, output, files, standard)) return kFailure;
    if (!open_prolog(console, prolog, output, files)) return kFailure;
    if (const char* name = unreadable(prolog, input, files)) {
        console.say(messages::kWriting);
        return refuse(console, messages::kCannotRead, name);
    }
    if (!commit_output(output))
        return refuse(console, messages::kCannotOpenOutput, files.output_name);

    console.say(messages::kWriting);
    if (settings.ctrl_z_is_text) input.keep_ctrl_z();
    const bool standard_input =
        standard_file_named(files.input_name, StandardStream::input) != kNoFile;
    const JobStatus status = settings.structured
                                 ? write_structured_job(prolog, input, output.writer, settings,
                                                        job_title(settings, files.input_name,
                                                                  standard_input, input.identity()))
                                 : JobWriter::write_job(prolog, input, output.writer, settings);
    // Only the output's close tells whether the job reached it.
    const bool closed = output.writer.close();
    return report(console, status, closed, files);
}

// One input of a list, checked before the output is touched. A regular
// file is closed again after the check and opened once more in its turn,
// so that a list of thousands holds one file open at a time; anything
// else (a FIFO, a device) stays open, since what was read of it could not
// be read again.
struct ListedInput {
    std::string name;
    FileIdentity identity;
    std::unique_ptr<TextModeReader> kept;
};

// Opens the input `name` of a list in `reader`, with the rules of the
// run; false when it cannot be opened.
bool open_listed(TextModeReader& reader, const std::string& name, const JobSettings& settings) {
    // A name that holds a NUL would open the file named by its start.
    if (name.find('\0') != std::string::npos || !reader.open(name.c_str())) return false;
    if (settings.ctrl_z_is_text) reader.keep_ctrl_z();
    return true;
}

// Every input of the list opened, held against the output and its first
// block read; false, with the refusal printed, when one fails. Of the
// inputs that open, the first whose first block cannot be read is named
// in `unread`, as a single input's is after the prolog is checked.
// One reader, and its buffer, serves every regular file in turn.
bool check_inputs(Console& console, const std::vector<std::string>& names,
                  const OutputTarget& output, const JobSettings& settings,
                  std::vector<ListedInput>& inputs, std::string& unread) {
    inputs.reserve(names.size());
    auto reader = std::make_unique<TextModeReader>();
    for (const std::string& name : names) {
        if (!open_listed(*reader, name, settings)) {
            refuse(console, messages::kCannotOpenInput, name);
            return false;
        }
        ListedInput& input = inputs.emplace_back(ListedInput{name, reader->identity(), nullptr});
        if (same_content(output_identity(output), input.identity)) {
            refuse(console, messages::kOutputIsInput, output.name);
            return false;
        }
        if (!reader->read_ahead() && unread.empty()) unread = name;
        if (input.identity.regular) {
            reader->close();
        } else {
            input.kept = std::move(reader);
            reader = std::make_unique<TextModeReader>();
        }
    }
    return true;
}

// The reader of the i-th input in its turn: the one kept open, or the
// regular file opened again, which must still be the file checked.
TextModeReader* reopen(std::vector<ListedInput>& inputs, std::size_t i, TextModeReader& current,
                       const JobSettings& settings) {
    ListedInput& input = inputs[i];
    if (input.kept) return input.kept.get();
    if (!open_listed(current, input.name, settings) ||
        !same_file(current.identity(), input.identity))
        return nullptr;
    return &current;
}

// A job of the inputs that the list names (/B), each in turn. The list is
// read, and every input opened and its first block read, before the
// output loses anything; the output must be neither the list nor any
// input nor the prolog.
int convert_list(Console& console, const JobFiles& files, const JobSettings& settings,
                 const StandardStreams& standard) {
    TextModeReader list;
    OutputTarget output;
    TextModeReader prolog;
    if (!open_input_and_output(console, list, output, files, standard)) return kFailure;
    std::vector<std::string> names;
    if (!read_input_list(list, names)) {
        console.say(messages::kWriting);
        return refuse(console, messages::kCannotRead, files.input_name);
    }
    allow_open_files();
    std::vector<ListedInput> inputs;
    std::string unread;
    if (!check_inputs(console, names, output, settings, inputs, unread)) return kFailure;
    if (!open_prolog(console, prolog, output, files)) return kFailure;
    if (!prolog.read_ahead()) unread = files.prolog_path;
    if (!unread.empty()) {
        console.say(messages::kWriting);
        return refuse(console, messages::kCannotRead, unread);
    }
    if (!commit_output(output))
        return refuse(console, messages::kCannotOpenOutput, files.output_name);

    console.say(messages::kWriting);
    std::vector<JobTitle> titles;
    titles.reserve(inputs.size());
    for (const ListedInput& input : inputs)
        titles.push_back(job_title(settings, input.name, false, input.identity));
    const bool standard_input =
        standard_file_named(files.input_name, StandardStream::input) != kNoFile;
    TextModeReader current;
    JobTexts texts{job_title(settings, files.input_name, standard_input, list.identity()), titles,
                   [&](std::size_t i) { return reopen(inputs, i, current, settings); }};
    const JobStatus status = write_structured_job(prolog, texts, output.writer, settings);
    const bool closed = output.writer.close();
    // A failed read or spool is that of the input being read.
    JobFiles failed = files;
    if (texts.at < inputs.size()) failed.input_name = inputs[texts.at].name.c_str();
    return report(console, status, closed, failed);
}

static_assert(kMostPaperFileBytes == 65536, "the paper file's message names its size");

// The message for a refusal of an option's value; %s, if any, stands for
// what it names.
std::string_view refusal_message(Refusal refusal) {
    switch (refusal) {
        case Refusal::tab:
            return messages::kBadTab;
        case Refusal::font:
            return messages::kBadFont;
        case Refusal::point_size:
            return messages::kBadPointSize;
        case Refusal::page_length:
            return messages::kBadPageLength;
        case Refusal::column_width:
            return messages::kBadColumnWidth;
        case Refusal::line_spacing:
            return messages::kBadLineSpacing;
        case Refusal::margins:
            return messages::kBadMargins;
        case Refusal::columns:
            return messages::kBadColumns;
        case Refusal::number_every:
            return messages::kBadNumberEvery;
        case Refusal::unknown_option:
            return messages::kUnknownOption;
        case Refusal::paper:
            return messages::kUnknownPaper;
        case Refusal::paper_file:
            return messages::kBadPaperFile;
        case Refusal::none:
            break;
    }
    return {};
}

// Prints why the options refuse the run; an entry of VANTREL is named as
// one, so that the user looks there and not at the command line.
void say_refusal(Console& console, const OptionsResult& options) {
    const std::string_view message = refusal_message(options.refusal);
    if (options.refusal == Refusal::unknown_option) {
        if (options.environment_entry != nullptr)
            console.say(messages::kUnknownEnvironmentOption, options.environment_entry);
        else
            console.say(message, options.unknown_option);
        return;
    }
    if (options.refusal == Refusal::paper)
        console.say(message, options.unknown_paper);
    else if (options.refusal == Refusal::paper_file)
        console.say(message, options.paper_file);
    else
        console.say(message);
    if (options.environment_entry != nullptr)
        console.say(messages::kSetInEnvironment, options.environment_entry);
}

// A structured job whose layout does not fit on its sheet is refused
// before any file is opened: its pages would each spill onto more sheets.
bool refuse_sheet(Console& console, const JobSettings& settings) {
    if (!settings.structured) return false;
    switch (sheet_geometry(settings).fault) {
        case SheetFault::none:
            return false;
        case SheetFault::no_room:
            console.say(messages::kNoSheetRoom);
            break;
        case SheetFault::character:
            console.say(messages::kNoCharacterRoom);
            break;
        case SheetFault::row:
            console.say(messages::kNoRowRoom);
            break;
    }
    return true;
}

// "--help", "-h", "/?" and "--version" alone are answered on standard
// output; the exit status then tells whether the answer reached it. "/?"
// is how DOS and Windows users ask; it is answered on every system, as
// the switches are the same on every system, and no file name is lost:
// one argument alone is never a conversion.
bool is_query(std::string_view arg) {
    return arg == "--help" || arg == "-h" || arg == "/?" || arg == "--version";
}

int answer_query(std::string_view arg) {
    Console console(standard_file(StandardStream::output));
    const bool said = arg == "--version" ? console.say(messages::kVersion, VANTREL_VERSION)
                                         : console.say(messages::kHelp);
    return said ? kSuccess : kFailure;
}

// The command line's options, after those of the VANTREL variable, whose
// entries `defaults` keeps: a refusal names the entry it refuses.
OptionsResult read_options_with_defaults(ArgumentList args,
                                         const std::vector<std::string>& defaults) {
    std::vector<const char*> entries;
    entries.reserve(defaults.size());
    for (const std::string& entry : defaults) entries.push_back(entry.c_str());
    return read_options(args, entries);
}

}  // namespace

int run_sequence(ArgumentList args) {
    const StandardStreams standard = guard_standard_descriptors();
    if (!standard.guarded) return kFailure;
    if (args.size() == 2 && is_query(args[1])) return answer_query(args[1]);
    Console console(standard_file(console_stream_for(args.size() > 2 ? args[2] : nullptr)));
    if (args.size() < 3) {
        console.say(messages::kUsage);
        return kFailure;
    }
    const std::vector<std::string> defaults = environment_options(environment_value("VANTREL"));
    const OptionsResult options = read_options_with_defaults(args, defaults);
    if (options.refusal != Refusal::none) {
        say_refusal(console, options);
        return kFailure;
    }
    if (refuse_sheet(console, options.settings)) return kFailure;
    const JobFiles files{args[1], args[2], prolog_path_for(program_path(args[0]))};
    if (options.settings.input_list)
        return convert_list(console, files, options.settings, standard);
    return convert(console, files, options.settings, standard);
}
