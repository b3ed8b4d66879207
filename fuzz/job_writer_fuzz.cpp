// Fuzzes the text-mode streams and the job writer with arbitrary prolog
// and input bytes, settings and block sizes. Every job must have the shape
// a printer relies on and equal the plain reference job.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/memory_file.h"
#include "job/job_writer.h"
#include "tests/support/reference_job.h"

namespace {

constexpr std::size_t kMaxStringChars = JobWriter::kMaxStringChars;
// A stretched input is just over one string long (tabs make it more):
// longer ones only slow the search down.
constexpr std::size_t kStretchStep = 1024;

void check(bool ok, const char* what, std::size_t at) {
    if (ok) return;
    (void)std::fprintf(stderr, "job broken at byte %zu: %s\n", at, what);
    std::abort();
}

struct JobCase {
    std::string prolog;
    std::string input;
    JobSettings settings;
    std::size_t blocks[3] = {};  // prolog, input, output
    const BodyKernel* kernel = &body_kernels().front();
};

JobCase read_case(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider fuzz(data, size);
    JobCase c;
    c.settings.tab_fill.assign(fuzz.ConsumeIntegralInRange<std::size_t>(3, 10), ' ');
    c.settings.font_number = fuzz.ConsumeIntegralInRange<std::int16_t>(1, 3);
    c.settings.page_length = fuzz.ConsumeIntegralInRange<std::int16_t>(10, 128);
    c.settings.landscape = fuzz.ConsumeBool();
    c.settings.compressed = fuzz.ConsumeBool();
    if (fuzz.ConsumeBool()) c.settings.point_size = fuzz.ConsumeFloatingPointInRange(1.0f, 99.99f);
    c.settings.utf8 = fuzz.ConsumeBool();
    if (fuzz.ConsumeBool())
        c.settings.tab_stop_width = fuzz.ConsumeIntegralInRange<std::int16_t>(3, 10);
    for (std::size_t& block : c.blocks) block = fuzz.ConsumeIntegralInRange<std::size_t>(0, 1100);
    // One body loop a run, so that each gets as many runs as it would
    // alone; the coverage of each is its own.
    const auto kernels = body_kernels();
    c.kernel = &kernels[fuzz.ConsumeIntegralInRange<std::size_t>(0, kernels.size() - 1)];
    if (!c.kernel->supported()) c.kernel = &kernels.front();
    const unsigned stretch = fuzz.ConsumeIntegral<std::uint8_t>();
    c.prolog = fuzz.ConsumeBytesAsString(
        fuzz.ConsumeIntegralInRange<std::size_t>(0, fuzz.remaining_bytes()));
    const std::string text = fuzz.ConsumeRemainingBytesAsString();
    // Short inputs never reach the string limit: a high stretch byte
    // repeats the text, so that over-long lines come up too.
    std::size_t copies = 1;
    if (stretch >= 240 && !text.empty())
        copies = (kMaxStringChars + 1 + (stretch - 240) * kStretchStep) / text.size() + 1;
    for (std::size_t i = 0; i < copies; ++i) c.input += text;
    // A long input read one byte a call takes long and finds nothing new.
    const std::size_t min_block = (c.prolog.size() + c.input.size()) / 2048;
    for (std::size_t& block : c.blocks) block = std::max(block, min_block);
    return c;
}

std::string program_job(const JobCase& c) {
    const MemoryFile prolog_file(c.prolog);
    const MemoryFile input_file(c.input);
    const MemoryFile output_file;
    TextModeReader prolog;
    TextModeReader input;
    TextModeWriter output;
    check(prolog.open(prolog_file.path().c_str(), c.blocks[0]), "prolog does not open", 0);
    check(input.open(input_file.path().c_str(), c.blocks[1]), "input does not open", 0);
    check(output.open(output_file.path().c_str(), c.blocks[2]) && output.truncate(),
          "output does not open", 0);
    const JobStatus status = JobWriter::write_job(prolog, input, output, c.settings, *c.kernel);
    check(status == JobStatus::written, "job not written", 0);
    check(output.close(), "output does not close", 0);
    return output_file.contents();
}

bool has_at(std::string_view job, std::size_t at, std::string_view what) {
    return job.substr(std::min(at, job.size()), what.size()) == what;
}

bool is_octal(std::string_view job, std::size_t at) {
    return at < job.size() && job[at] >= '0' && job[at] <= '7';
}

// With UTF-8 text a string may be followed by the font set of the next,
// "U0" to "U5", on the same line.
bool has_font_set_at(std::string_view job, std::size_t at) {
    return at + 1 < job.size() && job[at] == 'U' && job[at + 1] >= '0' && job[at + 1] <= '5';
}

// Checks one string from its "(" to past its ")show\r\n" and returns its
// length in characters, an escape pair counting as one, and so, with
// UTF-8, an octal escape.
std::size_t check_string(std::string_view job, std::size_t& at, bool utf8) {
    check(has_at(job, at, "("), "string not opened by (", at);
    std::size_t chars = 0;
    for (++at;; ++at, ++chars) {
        check(at < job.size(), "string not closed", at);
        const auto c = static_cast<unsigned char>(job[at]);
        if (c == ')') break;
        check(c != '(', "unescaped ( in a string", at);
        // DEL passes unchanged; every other byte outside 0x20 to 0x7E is a *.
        check(c >= 0x20 && c <= 0x7F, "unprintable byte in a string", at);
        if (c != '\\') continue;
        ++at;
        // A code from 0x80, or in the font sets any code (their box
        // drawing starts at 0), goes as three octal digits.
        if (utf8 && is_octal(job, at) && job[at] <= '3' && is_octal(job, at + 1) &&
            is_octal(job, at + 2)) {
            at += 2;
            continue;
        }
        check(has_at(job, at, "\\") || has_at(job, at, "(") || has_at(job, at, ")"),
              "backslash escapes nothing", at);
    }
    check(chars <= kMaxStringChars, "string over the limit", at);
    check(has_at(job, at, ")show\r\n"), "string not closed by )show", at);
    at += 7;
    return chars;
}

// The body is a run of strings, each followed by a line end, a page end or
// (when its line was too long) at once by the next string; the job ends
// with a page end and 0x04.
void check_body(std::string_view job, std::size_t at, const JobCase& c) {
    const std::string text = text_mode_read(c.input);
    // The blanks of a tab: tab_fill, or 1 to the tab-stop width.
    const std::size_t tab = c.settings.tab_stop_width != 0
                                ? static_cast<std::size_t>(c.settings.tab_stop_width)
                                : c.settings.tab_fill.size();
    const std::size_t fewest_tab_blanks = c.settings.tab_stop_width != 0 ? 1 : tab;
    std::size_t ended_strings = 0;
    std::size_t lines_on_page = 0;
    std::size_t split_chars = 0;  // of the string before, when it was split
    for (bool split = false;;) {
        const std::size_t start = at;
        const std::size_t chars = check_string(job, at, c.settings.utf8);
        if (split)
            check(split_chars == kMaxStringChars ||
                      (split_chars + tab > kMaxStringChars &&
                       has_at(job, start + 1, std::string(fewest_tab_blanks, ' '))),
                  "line split before its string was full", start);
        split = false;
        if (has_at(job, at, "CRLF\r\n")) {
            ++ended_strings;
            check(++lines_on_page < static_cast<std::size_t>(c.settings.page_length),
                  "page longer than the page length", at);
            at += 6;
        } else if (has_at(job, at, "FF \r\n")) {
            ++ended_strings;
            lines_on_page = 0;
            at += 5;
            if (at + 1 == job.size() && job[at] == '\x04') break;
        } else if (c.settings.utf8 && has_font_set_at(job, at)) {
            at += 2;  // the next string goes on in another font set
        } else {
            split = true;
            split_chars = chars;
        }
    }
    const auto ends =
        std::count_if(text.begin(), text.end(), [](char ch) { return ch == '\n' || ch == '\f'; });
    check(ended_strings == static_cast<std::size_t>(ends) + 1,
          "strings do not match the line and page ends", at);
}

void check_job(std::string_view job, const JobCase& c) {
    for (std::size_t at = job.find('\n'); at != std::string_view::npos; at = job.find('\n', at + 1))
        check(at > 0 && job[at - 1] == '\r', "LF without CR", at);
    const std::string prolog_copy = crlf(text_mode_read(c.prolog));
    check(has_at(job, 0, prolog_copy), "job does not begin with the prolog", 0);
    const std::size_t setup = prolog_copy.size();
    const std::size_t body = job.find('(', setup);
    check(body != std::string_view::npos, "no string", setup);
    check(has_at(job, setup, "/tlxoff 18 def \r\nInit\r\n"), "setup lines missing", setup);
    check(job.substr(setup, body - setup).find(')') == std::string_view::npos,
          "parenthesis in the setup lines", setup);
    check_body(job, body, c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const JobCase c = read_case(data, size);
    const std::string job = program_job(c);
    check_job(job, c);
    const std::string what =
        std::string("job differs from the reference in the ") + c.kernel->name + " loop";
    check(job == reference_job(c.prolog, c.input, c.settings), what.c_str(), 0);
    return 0;
}
