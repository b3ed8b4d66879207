// The CUPS filter: text/plain in, the vantrel job (application/postscript)
// on standard output. CUPS runs it as
//   FILTER job-id user title copies options [file]
// with the text on standard input when no file is named.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cups/child_process.h"

namespace {

// Where the program and the option reader lie as seen from the filter's
// folder; all are laid out by the same install, and the build says where.
constexpr const char* kProgramFromFilter = VANTREL_PROGRAM_FROM_FILTER;
constexpr const char* kSwitchesFromFilter = VANTREL_SWITCHES_FROM_FILTER;

// CUPS starts filters with the queue's name as element 0, so the filter's
// own folder comes from the running executable.
std::string filter_folder(std::string& error) {
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self);
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof self) {
        error = std::string("cannot find the filter's own path: ") + std::strerror(errno);
        return {};
    }
    const std::string path(self, static_cast<std::size_t>(length));
    return path.substr(0, path.rfind('/') + 1);
}

// CUPS cancels a job with SIGTERM to each of its filters. It is held from
// the start, so that the run of a child can pass it on to the child.
void hold_cancel() {
    const sigset_t cancel = cancel_signals();
    (void)sigprocmask(SIG_BLOCK, &cancel, nullptr);
}

// A cancelled job's filter ends as one without a child would: by SIGTERM,
// which CUPS takes for the normal end of a cancelled job.
[[noreturn]] void end_cancelled() {
    (void)std::signal(SIGTERM, SIG_DFL);
    const sigset_t cancel = cancel_signals();
    (void)sigprocmask(SIG_UNBLOCK, &cancel, nullptr);
    (void)kill(getpid(), SIGTERM);
    std::_Exit(128 + SIGTERM);
}

// The switches for the job, from the option reader, which gets the
// filter's own arguments; it has said why when it fails.
bool read_switches(const std::string& reader, int argc, char** argv, std::vector<std::string>& args,
                   std::string& error) {
    const ChildResult result = run_for_output(reader, std::vector<std::string>(argv, argv + argc));
    if (result.cancelled) end_cancelled();
    if (!result.error.empty()) {
        error = result.error;
        return false;
    }
    if (result.status != 0) {
        error = "the option reader ended with status " + std::to_string(result.status);
        return false;
    }
    // Each switch ends in a NUL; anything else was cut off.
    if (!result.messages.empty() && result.messages.back() != '\0') {
        error = "the option reader's switches are cut off";
        return false;
    }
    for (std::size_t start = 0; start < result.messages.size();) {
        const std::size_t end = result.messages.find('\0', start);
        args.push_back(result.messages.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

// A file named by CUPS is handed over as standard input, never as an
// argument: vantrel reads arguments such as /tmp/... or /usr/... as switches.
int open_input(int argc, char** argv, std::string& error) {
    if (argc < 7) return STDIN_FILENO;
    const int fd = open(argv[6], O_RDONLY | O_CLOEXEC);
    if (fd < 0) error = std::string("cannot open ") + argv[6] + ": " + std::strerror(errno);
    return fd;
}

// Every line that vantrel printed, with the CUPS level in front. Its
// progress line ends in a CR and is then written over, so a CR ends a
// message as well.
void relay(std::string_view messages, const char* level) {
    std::size_t start = 0;
    while (start < messages.size()) {
        std::size_t end = messages.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = messages.size();
        std::string_view line = messages.substr(start, end - start);
        while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
        if (!line.empty())
            (void)std::fprintf(stderr, "%s: %.*s\n", level, static_cast<int>(line.size()),
                               line.data());
        start = end + 1;
    }
}

// CUPS gives every filter its standard streams. A closed one would be
// taken by the next descriptor opened, the pipe for vantrel's messages
// among them: with standard input closed, vantrel would read its own
// messages and never end. The text (unless a file is named) and the job need
// theirs; any other closed one gets /dev/null.
std::string check_standard_streams(bool text_on_stdin) {
    for (int fd = 0; fd < 3; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        if (fd == STDIN_FILENO && text_on_stdin) return "no text: standard input is closed";
        if (fd == STDOUT_FILENO) return "no place for the job: standard output is closed";
        if (open("/dev/null", O_RDWR) != fd) return "cannot open /dev/null";
    }
    return {};
}

int fail(const std::string& error) {
    (void)std::fprintf(stderr, "ERROR: vantrel filter: %s\n", error.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6 || argc > 7) {
        (void)std::fprintf(stderr, "Usage: %s job-id user title copies options [file]\n",
                           argc > 0 ? argv[0] : "vantreltops");
        return 1;
    }
    hold_cancel();
    // What a queue prints must not depend on the environment cupsd started in.
    (void)unsetenv("VANTREL");
    std::string error = check_standard_streams(argc < 7);
    if (!error.empty()) return fail(error);
    const std::string folder = filter_folder(error);
    if (folder.empty()) return fail(error);
    const int input = open_input(argc, argv, error);
    if (input < 0) return fail(error);

    std::vector<std::string> args = {"vantrel", "-", "-"};
    if (!read_switches(folder + kSwitchesFromFilter, argc, argv, args, error)) return fail(error);
    const std::string program = folder + kProgramFromFilter;
    const ChildResult result = run_child(program, args, input);
    if (result.cancelled) end_cancelled();
    if (!result.error.empty()) return fail(result.error);
    if (result.status == 0) {
        relay(result.messages, "INFO");
        return 0;
    }
    // CUPS shows the last error as the job's reason: vantrel's own message
    // says more than its exit status.
    (void)std::fprintf(stderr, "DEBUG: vantrel ended with status %d\n", result.status);
    if (result.messages.find_first_not_of("\r\n ") == std::string::npos)
        return fail("vantrel ended with status " + std::to_string(result.status));
    relay(result.messages, "ERROR");
    return 1;
}
