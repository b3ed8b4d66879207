#include <csignal>

#include "app/run_sequence.h"

int main(int argc, char** argv) {
    // A reader that goes away or a file-size limit shows up as a failed
    // write, which the run reports, instead of killing the program. Neither
    // call can fail for these two signals.
    (void)std::signal(SIGPIPE, SIG_IGN);
    (void)std::signal(SIGXFSZ, SIG_IGN);
    return run_sequence(ArgumentList(argv, static_cast<std::size_t>(argc)));
}
