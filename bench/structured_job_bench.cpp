// The structured job's writer against the classic one on the same text:
// the layout (/D), the layout twice (/H), a proportional font, whose rows
// are measured glyph by glyph, and UTF-8 text (/U): the same source text,
// and words of accented Latin, Greek and Cyrillic mixed, in the font sets.
// bench/structured.sh times the whole program on 100 MB.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

#include "job/job_writer.h"
#include "job/structured_job.h"
#include "tests/support/temp_dir.h"

namespace {

// 16 MiB, or 16,777,216 bytes.
constexpr std::size_t kInputSize = std::size_t{16} << 20;

// Lines of source code: words, parentheses, tabs, now and then a line too
// long for a row.
std::string source_like_text() {
    // The fixed seed gives the same text in every run, so timings can be compared.
    std::mt19937 rng(3);
    std::string text;
    std::size_t line = 0;
    while (text.size() < kInputSize) {
        const auto roll = rng() % 1000;
        // Drawn again for each character: a line past 70 has at least 19 chances in 20 of ending
        // at the next step, and none grows beyond 151.
        const std::size_t longest = rng() % 20 == 0 ? 150 : 70;
        // A roll below 24 of 1000 ends a line after about 42 bytes on average.
        if (roll < 24 || line > longest) {
            text += '\n';
            line = 0;
            continue;
        }
        if (roll < 50)
            text += "()"[rng() % 2];
        else if (roll < 54)
            text += '\t';
        else
            text += " abcdefghijklmnopqrstuvwxyz_0123456789"[rng() % 38];
        ++line;
    }
    return text;
}

void put_utf8(std::string& text, char32_t code_point) {
    if (code_point < 0x80) {
        text += static_cast<char>(code_point);
    } else {
        text += static_cast<char>(0xC0 | code_point >> 6);
        text += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

// Words of one script each, at random: accented Latin (ASCII letters and
// letters of code page 1252 and of Latin Extended-A), Greek, Cyrillic; in
// lines of 60 to 80 characters.
std::string mixed_scripts_text() {
    std::mt19937 rng(4);
    std::string text;
    std::size_t column = 0;
    while (text.size() < kInputSize) {
        const auto script = rng() % 3;
        const std::size_t length = 2 + rng() % 8;
        for (std::size_t i = 0; i < length; ++i) {
            if (script == 0)
                put_utf8(text, static_cast<char32_t>(rng() % 10 < 6 ? U'a' + rng() % 26
                                                                    : U'\u00E0' + rng() % 0xA0));
            else if (script == 1)
                put_utf8(text, static_cast<char32_t>(U'\u03B1' + rng() % 24));
            else
                put_utf8(text, static_cast<char32_t>(U'\u0410' + rng() % 64));
        }
        column += length + 1;
        if (column > 60 + rng() % 20) {
            text += '\n';
            column = 0;
        } else {
            text += ' ';
        }
    }
    return text;
}

struct Corpus {
    TempDir dir;
    Corpus() {
        write_file(dir.file("source"), source_like_text());
        write_file(dir.file("mixed"), mixed_scripts_text());
    }
};

const Corpus& corpus() {
    // Written on first use and then shared by the benchmarks.
    static const Corpus files;
    return files;
}

JobSettings structured(bool structured_job, bool header, std::int16_t font, bool utf8 = false) {
    JobSettings settings;
    settings.utf8 = utf8;
    settings.structured = structured_job;
    settings.header = header;
    settings.font_number = font;
    settings.paper = {"a4", 595, 842};
    return settings;
}

void write(benchmark::State& state, const JobSettings& settings, const char* text = "source") {
    const std::string input_path = corpus().dir.file(text);
    const std::string output_path = corpus().dir.file("out.ps");
    for (auto _ : state) {
        TextModeReader prolog;
        TextModeReader input;
        TextModeWriter output;
        if (!prolog.open(VANTREL_PROLOG) || !input.open(input_path.c_str()) ||
            !output.open(output_path.c_str()) || !output.truncate()) {
            state.SkipWithError("cannot open the files");
            return;
        }
        const JobStatus status = settings.structured
                                     ? write_structured_job(prolog, input, output, settings,
                                                            {"source", "2025-12-25 12:00"})
                                     : JobWriter::write_job(prolog, input, output, settings);
        if (!output.close() || status != JobStatus::written) {
            state.SkipWithError("the job was not written");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(std::filesystem::file_size(input_path)));
}

BENCHMARK_CAPTURE(write, classic, structured(false, false, 1))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(write, structured, structured(true, false, 1))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(write, header, structured(true, true, 1))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(write, structured_helvetica, structured(true, false, 2))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(write, structured_utf8, structured(true, false, 1, true))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(write, mixed_scripts_structured_utf8, structured(true, false, 1, true), "mixed")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(write, mixed_scripts_classic_utf8, structured(false, false, 1, true), "mixed")
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
