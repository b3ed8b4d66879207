// The filter's option reader: the vantrel switches for a CUPS job, from its
// options and the queue's PPD as libcups reads them. Run by the filter with
// the filter's own arguments
//   vantrel-cups-switches job-id user title copies options [file]
// and CUPS's variables PPD and FINAL_CONTENT_TYPE; writes each switch
// followed by a NUL byte, and a message to CUPS for each job option that
// the job cannot print as asked.
//
// It is a program of its own because libcups brings some thirty shared
// libraries along: loading them takes 5 MB of memory, which the filter,
// running for the whole job, does not keep this way.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cups/cups_job.h"
#include "cups/filter_options.h"

namespace {

// The header's title: the job's, else the name of the file that CUPS gives.
std::string job_title(int argc, char** argv) {
    if (argv[3][0] != '\0' || argc < 7) return argv[3];
    const std::string_view file(argv[6]);
    return std::string(file.substr(file.rfind('/') + 1));
}

FilterJob filter_job(int argc, char** argv, const ParsedOptions& parsed) {
    FilterJob job;
    job.options = layout_options(parsed);
    job.paper = queue_paper(std::getenv("PPD"), parsed);
    job.title = job_title(argc, argv);
    if (const char* final_type = std::getenv("FINAL_CONTENT_TYPE")) job.final_type = final_type;
    return job;
}

bool write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

}  // namespace

// libcups keeps a few names that it copies when it maps media onto a PPD's
// sizes, and frees them with nothing: a sanitized build would stop every
// job at the leak, which is not this program's.
#if defined(__SANITIZE_ADDRESS__)
#define VANTREL_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTREL_LEAK_CHECKED 1
#endif
#endif
#ifdef VANTREL_LEAK_CHECKED
extern "C" const char* __lsan_default_suppressions() {
    return "leak:_ppdCacheCreateWithPPD\n";
}
// Without the list of what it let pass: every line on standard error goes
// to CUPS as a message.
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif

int main(int argc, char** argv) {
    if (argc < 6 || argc > 7) {
        (void)std::fprintf(stderr, "ERROR: vantrel filter: %s needs the filter's arguments\n",
                           argc > 0 ? argv[0] : "vantrel-cups-switches");
        return 1;
    }
    const ParsedOptions parsed(argv[5]);
    const FilterSwitches switches = vantrel_switches(filter_job(argc, argv, parsed));
    // As CUPS's own filters do for an option value they cannot take: the
    // job prints as without it, and the message says so in the job's and
    // the printer's state. A failed job would stop the whole queue under
    // CUPS's default error policy for one user's typing error.
    for (const std::string& message : switches.unsupported)
        (void)std::fprintf(stderr, "ERROR: %s\n", message.c_str());
    std::string out;
    for (const std::string& option : switches.switches) out += option + '\0';
    if (write_all(out)) return 0;
    (void)std::fprintf(stderr, "ERROR: vantrel filter: cannot hand the switches over: %s\n",
                       std::strerror(errno));
    return 1;
}
