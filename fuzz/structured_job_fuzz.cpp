// Fuzzes the structured job with arbitrary input bytes, settings and block
// sizes: every kernel must give the job that the text read a byte at a time
// gives (no run of plain bytes longer than one, every UTF-8 sequence through
// the decoder), and the job must count its pages right, have one at least
// and hold no 0x04. Every string that a change of set ends must go on in
// the next line in one of the six sets; the styles of terminal text and
// the boxes of their runs carry their numbers. fuzz/structured_job.dict
// holds the escape sequences, overstrike and CRs of terminal text.
#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/memory_file.h"
#include "job/body/body_loop.h"
#include "job/structured_job.h"

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    (void)std::fprintf(stderr, "structured job broken: %s\n", what);
    std::abort();
}

struct JobCase {
    std::string input;
    JobSettings settings;
    std::size_t input_block = 1;
};

JobCase read_case(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider fuzz(data, size);
    JobCase c;
    JobSettings& s = c.settings;
    s.structured = true;
    s.tab_fill.assign(fuzz.ConsumeIntegralInRange<std::size_t>(3, 10), ' ');
    s.font_number = fuzz.ConsumeIntegralInRange<std::int16_t>(1, 3);
    s.page_length_given = fuzz.ConsumeBool();
    s.page_length = fuzz.ConsumeIntegralInRange<std::int16_t>(10, 128);
    s.landscape = fuzz.ConsumeBool();
    s.compressed = fuzz.ConsumeBool();
    if (fuzz.ConsumeBool()) s.point_size = fuzz.ConsumeFloatingPointInRange(1.0f, 99.99f);
    if (fuzz.ConsumeBool()) s.tab_stop_width = fuzz.ConsumeIntegralInRange<std::int16_t>(3, 10);
    s.utf8 = fuzz.ConsumeBool();
    s.header = fuzz.ConsumeBool();
    s.ctrl_z_is_text = fuzz.ConsumeBool();
    const int width = fuzz.ConsumeIntegralInRange(72, 1300);
    const int height = fuzz.ConsumeIntegralInRange(width, 1800);
    s.paper = {"fuzz", width, height};
    c.input_block = fuzz.ConsumeIntegralInRange<std::size_t>(1, 700);
    c.input = fuzz.ConsumeRemainingBytesAsString();
    return c;
}

std::string job_of(const JobCase& c, const BodyKernel& kernel) {
    const MemoryFile prolog_file("%!PS\n/p 1 def\n");
    const MemoryFile input_file(c.input);
    const MemoryFile output_file;
    TextModeReader prolog;
    TextModeReader input;
    TextModeWriter output;
    check(prolog.open(prolog_file.path().c_str()), "prolog does not open");
    check(input.open(input_file.path().c_str(), c.input_block), "input does not open");
    check(output.open(output_file.path().c_str()) && output.truncate(), "output does not open");
    if (c.settings.ctrl_z_is_text) input.keep_ctrl_z();
    const JobStatus status =
        write_structured_job(prolog, input, output, c.settings, {"in", "2025-12-25 12:00"}, kernel);
    check(status == JobStatus::written, "job not written");
    check(output.close(), "output does not close");
    return output_file.contents();
}

// Every change of set between two strings names one of the six sets: the
// next line is "U<n>(...", or "U<n> " and a change of style.
bool set_changes_well_formed(std::string_view job) {
    constexpr std::string_view kChange = "\r\nU";
    for (std::size_t at = job.find(kChange); at != std::string_view::npos;
         at = job.find(kChange, at + 1)) {
        const std::size_t set = at + kChange.size();
        if (set + 1 >= job.size() || job[set] < '0' || job[set] > '5' ||
            (job[set + 1] != '(' && job[set + 1] != ' '))
            return false;
    }
    return true;
}

// The words before "Y(" and "Z" CR LF are whole numbers: three (ink, box,
// flags) and two (place and width).
bool numbers_before(std::string_view job, std::string_view command, int count) {
    for (std::size_t at = job.find(command); at != std::string_view::npos;
         at = job.find(command, at + 1)) {
        std::size_t end = at;  // where the number before ends
        for (int n = 0; n < count; ++n) {
            std::size_t begin = end;
            while (begin > 0 && (std::isdigit(static_cast<unsigned char>(job[begin - 1])) != 0))
                --begin;
            if (begin == end) return false;
            if (begin > 0 && job[begin - 1] == '-') --begin;
            if (n + 1 < count) {
                if (begin == 0 || job[begin - 1] != ' ') return false;
                --begin;
            }
            end = begin;
        }
    }
    return true;
}

std::size_t count_of(std::string_view job, std::string_view what) {
    std::size_t count = 0;
    for (std::size_t at = job.find(what); at != std::string_view::npos; at = job.find(what, at + 1))
        ++count;
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const JobCase c = read_case(data, size);
    JobCase by_byte = c;
    by_byte.input_block = 1;
    const std::string bulk = job_of(by_byte, body_kernels()[0]);
    for (const BodyKernel& kernel : body_kernels())
        if (kernel.supported())
            check(bulk == job_of(c, kernel), "a kernel or a block size differs");
    check(set_changes_well_formed(bulk), "a change of set is not followed by U0 to U5");
    check(numbers_before(bulk, " Y(", 3), "a change of style without its three numbers");
    check(numbers_before(bulk, " Z\r\n", 2), "a run's box without its place and width");
    check(bulk.find('\x04') == std::string::npos, "a 0x04 byte");
    const std::size_t pages = count_of(bulk, "\r\n%%Page: ");
    check(pages == count_of(bulk, "\r\nEP\r\n"), "a page without its end");
    check(pages >= 1, "a job without a page");
    const std::string count = "%%Pages: " + std::to_string(pages) + "\r\n";
    check(bulk.find(count) != std::string::npos, "%%Pages is not the count of pages");
    return 0;
}
