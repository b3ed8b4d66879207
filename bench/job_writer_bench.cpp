// Throughput of the streams and the job writer over files in a temporary
// folder, for several kinds of input and block sizes.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <string>

#include "job/job_writer.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr std::size_t kInputSize = 4 << 20;

// Lines of about 40 bytes with parentheses, a few tabs and backslashes, in
// the proportions of C headers.
std::string header_like_text(bool crlf) {
    std::mt19937 rng(1);
    std::string text;
    while (text.size() < kInputSize) {
        const auto roll = rng() % 1000;
        if (roll < 24)
            text += crlf ? "\r\n" : "\n";
        else if (roll < 50)
            text += "()"[rng() % 2];
        else if (roll < 54)
            text += '\t';
        else if (roll == 54)
            text += '\\';
        else
            text += " abcdefghijklmnopqrstuvwxyz_0123456789"[rng() % 38];
    }
    return text;
}

// Mostly bytes that need work: the job is about three times the input.
std::string dense_text() {
    static constexpr char kControl[] = "\x01\x02\x08\x0B\x0E\x1B\x1F";
    std::mt19937 rng(2);
    std::string text;
    while (text.size() < kInputSize) {
        const auto roll = rng() % 100;
        if (roll < 30)
            text += static_cast<char>('a' + rng() % 26);
        else if (roll < 40)
            text += '\t';
        else if (roll < 60)
            text += "()\\"[rng() % 3];
        else if (roll < 70)
            text += kControl[rng() % (sizeof kControl - 1)];
        else if (roll < 85)
            text += static_cast<char>(0x80 + rng() % 128);
        else if (roll < 97)
            text += "\r\n";
        else
            text += '\f';
    }
    return text;
}

// UTF-8 text in which half of the characters are two or three bytes
// long: accented letters, the extras of code page 1252, Cyrillic and
// signs outside the code page, between ASCII letters, blanks and tabs.
std::string utf8_heavy_text() {
    static const char* const kWide[] = {
        "\xC3\xA9",     "\xC3\xBC",     "\xC5\x93",     "\xD0\x96",     "\xD0\xB0",
        "\xE2\x82\xAC", "\xE2\x80\x94", "\xE2\x80\x9C", "\xE2\x88\x9E", "\xE2\x80\x90"};
    std::mt19937 rng(3);
    std::string text;
    while (text.size() < kInputSize) {
        const auto roll = rng() % 100;
        if (roll < 50)
            text += kWide[rng() % std::size(kWide)];
        else if (roll < 53)
            text += '\n';
        else if (roll < 55)
            text += '\t';
        else if (roll < 65)
            text += ' ';
        else
            text += static_cast<char>('a' + rng() % 26);
    }
    return text;
}

// Prose in one script outside code page 1252: words of two-byte letters
// from `first` on (Cyrillic from U+0430, Greek from U+03B1), a capital
// now and then, blanks, commas and full stops, and lines of 60 to 80.
std::string script_text(char32_t first) {
    std::mt19937 rng(5);
    std::string text;
    std::size_t column = 0;
    auto put = [&](char32_t cp) {
        text += static_cast<char>(0xC0 | cp >> 6);
        text += static_cast<char>(0x80 | (cp & 0x3F));
    };
    while (text.size() < kInputSize) {
        const std::size_t length = 2 + rng() % 8;
        for (std::size_t i = 0; i < length; ++i)
            put(static_cast<char32_t>(first + rng() % 24 - (i == 0 && rng() % 8 == 0 ? 0x20 : 0)));
        column += length + 1;
        const auto roll = rng() % 20;
        if (roll == 0) text += ',';
        if (roll == 1) text += '.';
        if (column > 60 + rng() % 20) {
            text += "\r\n";
            column = 0;
        } else {
            text += ' ';
        }
    }
    return text;
}

// One line without an end, cut into strings at the string limit.
std::string one_long_line() {
    return std::string(kInputSize, 'x');
}

struct Corpus {
    TempDir dir;
    Corpus() {
        write_file(dir.file("text-lf"), header_like_text(false));
        write_file(dir.file("text-crlf"), header_like_text(true));
        write_file(dir.file("dense"), dense_text());
        write_file(dir.file("one-line"), one_long_line());
        write_file(dir.file("utf8-heavy"), utf8_heavy_text());
        write_file(dir.file("cyrillic"), script_text(0x430));
        write_file(dir.file("greek"), script_text(0x3B1));
        write_file(dir.file("latin1"), script_text(0xE0));
    }
};

const Corpus& corpus() {
    static const Corpus files;
    return files;
}

JobSettings text_settings(bool utf8, bool tab_stops) {
    JobSettings settings;
    settings.utf8 = utf8;
    settings.tab_stop_width = tab_stops ? std::int16_t{8} : std::int16_t{0};
    return settings;
}

void write_job(benchmark::State& state, const char* input_name, const JobSettings& settings = {}) {
    const std::string input_path = corpus().dir.file(input_name);
    const std::string output_path = corpus().dir.file("out.ps");
    const auto block = static_cast<std::size_t>(state.range(0));
    const auto kernels = body_kernels();
    const auto kernel_index = static_cast<std::size_t>(state.range(1));
    if (kernel_index >= kernels.size() || !kernels[kernel_index].supported()) {
        state.SkipWithError("this processor cannot run that body loop");
        return;
    }
    const BodyKernel& kernel = kernels[kernel_index];
    state.SetLabel(kernel.name);
    for (auto _ : state) {
        TextModeReader prolog;
        TextModeReader input;
        TextModeWriter output;
        if (!prolog.open(VANTREL_PROLOG, block) || !input.open(input_path.c_str(), block) ||
            !output.open(output_path.c_str(), block) || !output.truncate()) {
            state.SkipWithError("cannot open the files");
            return;
        }
        const JobStatus status = JobWriter::write_job(prolog, input, output, settings, kernel);
        if (!output.close() || status != JobStatus::written) {
            state.SkipWithError("the job was not written");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kInputSize));
}

// Each body loop (0 portable, 1 SSE2, 2 AVX2, as far as the processor has
// them) at the small blocks and the devices' and regular files' blocks.
void block_sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"block", "loop"});
    for (const std::int64_t block :
         {std::int64_t{512}, std::int64_t{4096}, static_cast<std::int64_t>(kBlockSize),
          static_cast<std::int64_t>(kFileBlockSize)})
        for (std::int64_t kernel = 0; kernel < 3; ++kernel) b->Args({block, kernel});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(write_job, text_lf, "text-lf")->Apply(block_sizes);
BENCHMARK_CAPTURE(write_job, text_crlf, "text-crlf")->Apply(block_sizes);
BENCHMARK_CAPTURE(write_job, dense, "dense")->Apply(block_sizes);
BENCHMARK_CAPTURE(write_job, one_line, "one-line")->Apply(block_sizes);
// /U, and /U with /T, on the plain text and on UTF-8 that needs work.
BENCHMARK_CAPTURE(write_job, text_lf_utf8, "text-lf", text_settings(true, false))
    ->Apply(block_sizes);
BENCHMARK_CAPTURE(write_job, text_lf_utf8_tab_stops, "text-lf", text_settings(true, true))
    ->Apply(block_sizes);
BENCHMARK_CAPTURE(write_job, utf8_heavy, "utf8-heavy")->Apply(block_sizes);
BENCHMARK_CAPTURE(write_job, utf8_heavy_utf8, "utf8-heavy", text_settings(true, false))
    ->Apply(block_sizes);
BENCHMARK_CAPTURE(write_job, utf8_heavy_utf8_tab_stops, "utf8-heavy", text_settings(true, true))
    ->Apply(block_sizes);
// Text of letters in other font sets than code page 1252's.
BENCHMARK_CAPTURE(write_job, cyrillic_utf8, "cyrillic", text_settings(true, false))
    ->Apply(block_sizes);
BENCHMARK_CAPTURE(write_job, greek_utf8, "greek", text_settings(true, false))->Apply(block_sizes);
BENCHMARK_CAPTURE(write_job, latin1_utf8, "latin1", text_settings(true, false))->Apply(block_sizes);

}  // namespace

BENCHMARK_MAIN();
