#pragma once

#include "options/option_reader.h"

// The whole run: checks the command line, opens the input, the output and
// the prolog, writes the job and closes everything. Returns the exit
// status: 0 when the job was written, 1 otherwise.
int run_sequence(ArgumentList args);
