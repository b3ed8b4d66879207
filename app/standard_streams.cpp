/*
 * Decides whether a name means a standard stream by comparing file identities, with "-" as a
 * special case. guard_standard_descriptors has to run before other files are opened, because they
 * could otherwise land in a closed stream's place. Its record of closed streams is what
 * names_closed_stream consults later.
 */
#include "app/standard_streams.h"

#include <string_view>

namespace {

constexpr std::array<StandardStream, 3> kStreams = {StandardStream::input, StandardStream::output,
                                                    StandardStream::error};

// The enum's values index `closed`, so they must stay within 0 to 2.
std::size_t slot(StandardStream stream) {
    return static_cast<std::size_t>(stream);
}

bool is_dash(const char* name) {
    return std::string_view(name) == "-";
}

// "-" for input or output, or a name of the same file as `stream`.
bool names_stream(const char* name, StandardStream stream) {
    if (stream != StandardStream::error && is_dash(name)) return true;
    const NativeFile file = standard_file(stream);
    return file != kNoFile && same_file(identity_of_path(name), file_info(file).identity);
}

}  // namespace

StandardStreams guard_standard_descriptors() {
    StandardStreams streams;
    for (const StandardStream stream : kStreams)
        streams.closed[slot(stream)] = standard_file(stream) == kNoFile;
    // With nothing closed no guard is made, and `guarded` keeps its default of true.
    if (streams.closed == std::array<bool, 3>{}) return streams;
    streams.guarded = guard_closed_standard_files(streams.closed, streams.guard);
    return streams;
}

NativeFile standard_file_named(const char* name, StandardStream stream) {
    const NativeFile file = standard_file(stream);
    if (stream != StandardStream::error && is_dash(name)) return file;
    const bool writing = stream != StandardStream::input;
    // A name of the same file is refused if the descriptor is open the wrong way, say a read-only
    // one for output; the caller then opens the name itself.
    return names_stream(name, stream) && is_open_for(file, writing) ? file : kNoFile;
}

bool names_closed_stream(const char* name, StandardStream stream, const StandardStreams& standard) {
    if (is_dash(name)) return standard.closed[slot(stream)];
    return same_file(identity_of_path(name), standard.guard);
}

// Only the name counts, so that a message about a closed standard output
// named as the output goes to standard error as well.
StandardStream console_stream_for(const char* output_name) {
    if (output_name == nullptr) return StandardStream::output;
    return names_stream(output_name, StandardStream::output) ? StandardStream::error
                                                             : StandardStream::output;
}
