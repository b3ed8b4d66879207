/*
 * Takes the output from a name to a target ready for writing. open_output sets `missing` and
 * `standard`, the caller runs its checks, and commit_output then reads those flags to create the
 * file, leave it alone or cut it.
 */
#include "app/output_target.h"

bool open_output(OutputTarget& target, const char* name, const StandardStreams& standard) {
    target.name = name;
    target.missing = target.standard = false;
    // Must precede the loop, which takes the descriptor for "-" without asking whether a guard
    // holds its place.
    if (names_closed_stream(name, StandardStream::output, standard)) return false;
    for (const StandardStream stream : {StandardStream::output, StandardStream::error}) {
        const NativeFile file = standard_file_named(name, stream);
        if (file == kNoFile) continue;
        target.writer.attach(file, kBlockSizeByKind);
        target.standard = true;
        return true;
    }
    const OpenError error = target.writer.open_existing(name);
    target.missing = error == OpenError::missing;
    return error == OpenError::none || target.missing;
}

FileIdentity output_identity(const OutputTarget& target) {
    return target.writer.identity();
}

// Made as a new file only, so that the file removed is the one made here.
bool output_can_be_created(const OutputTarget& target) {
    if (!target.missing) return true;
    const Opened made = open_file(target.name, OpenMode::create_new);
    // If the name has come into existence since open_output looked, it counts as creatable and is
    // not removed.
    if (made.file == kNoFile) return made.error == OpenError::exists;
    close_file(made.file);
    remove_file(target.name);
    return true;
}

bool commit_output(OutputTarget& target) {
    if (target.missing) return target.writer.open(target.name);
    if (target.standard) return true;
    return target.writer.truncate();
}
