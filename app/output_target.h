#pragma once

#include "app/standard_streams.h"
#include "job/io/file_identity.h"
#include "job/io/text_mode_writer.h"

// Where the job goes: a file or device opened by its name, or a standard
// descriptor that the name stands for, written as the shell set it up.
// It is opened without creating or cutting anything, so that a run
// refused later leaves the output as it was; `commit_output` then readies
// it for the job.
struct OutputTarget {
    TextModeWriter writer;
    const char* name = nullptr;
    bool missing = false;   // no file of that name yet: the commit makes it
    bool standard = false;  // standard output or error: never cut
};

// Opens `name`: "-" and the names of standard output or error take the
// descriptor, any other name an existing file or device, and a missing
// file counts as opened. False when the output cannot be opened: a name of
// a closed standard stream, or one the system refuses.
bool open_output(OutputTarget& target, const char* name, const StandardStreams& standard);

// What the output is, for the checks against the input and the prolog;
// not valid while the file is missing.
FileIdentity output_identity(const OutputTarget& target);

// Whether a missing output could be made, found by making it and removing
// it again, so that a refusal for another reason names the output first
// when the output would have failed too. True for an output that exists.
bool output_can_be_created(const OutputTarget& target);

// Readies the output once nothing stands against the job: a missing file
// is created, an existing one cut; a standard descriptor is written at the
// shell's offset and never cut.
bool commit_output(OutputTarget& target);
