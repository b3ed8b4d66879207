// The streams and the job writer against the plain reference, on random
// inputs made of the bytes that need work, at random block sizes.
#include "tests/support/reference_job.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "job/job_writer.h"
#include "tests/support/byte_strings.h"
#include "tests/support/job_run.h"
#include "tests/support/temp_dir.h"

namespace {

std::string random_text(std::mt19937& rng, std::size_t size) {
    static constexpr char kAlphabet[] = "ab (\\)\t\r\n\f\x1B\x7F\x80\xE9\x01";
    std::uniform_int_distribution<int> pick(0, sizeof kAlphabet - 2);
    std::uniform_int_distribution<int> rare(0, 999);
    std::string text;
    for (std::size_t i = 0; i < size; ++i) text += rare(rng) == 0 ? '\x1A' : kAlphabet[pick(rng)];
    return text;
}

JobSettings random_settings(std::mt19937& rng) {
    JobSettings settings;
    settings.tab_fill = std::string(std::uniform_int_distribution<std::size_t>(3, 10)(rng), ' ');
    settings.font_number = static_cast<std::int16_t>(std::uniform_int_distribution<int>(1, 3)(rng));
    settings.page_length =
        static_cast<std::int16_t>(std::uniform_int_distribution<int>(10, 128)(rng));
    settings.landscape = rng() % 2 == 0;
    settings.compressed = rng() % 2 == 0;
    settings.point_size =
        rng() % 2 == 0 ? 0.0f : std::uniform_real_distribution<float>(1.0f, 99.99f)(rng);
    return settings;
}

// Text with runs of printable bytes of every length, from none to longer
// than a string, each followed by one byte or pair that needs work.
std::string random_runs(std::mt19937& rng, std::size_t size) {
    static const std::string kBreaks[] = {"\r\n", "\n",   "\t",   "(",    ")",    "\\",   "\f",
                                          "\r",   "\x01", "\x1F", "\x7F", "\x80", "\xFF", "\r\r\n"};
    // Printable bytes, with the neighbours of the bytes that need work.
    static constexpr char kPlain[] = "abcxyz !'*[]~\x7F";
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kBreaks) - 1);
    std::string text;
    while (text.size() < size) {
        const auto kind = rng() % 100;
        const std::size_t run = kind < 80   ? rng() % 40
                                : kind < 98 ? rng() % 3000
                                            : 65500 + rng() % 200;
        for (std::size_t i = 0; i < run; ++i) text += kPlain[rng() % (sizeof kPlain - 1)];
        text += rng() % 2000 == 0 ? std::string("\x1A") : kBreaks[pick(rng)];
    }
    return text;
}

// Tiny, middling or the program's own block size.
std::size_t random_block(std::mt19937& rng) {
    const int kind = std::uniform_int_distribution<int>(0, 2)(rng);
    if (kind == 0) return std::uniform_int_distribution<std::size_t>(1, 40)(rng);
    if (kind == 1) return std::uniform_int_distribution<std::size_t>(41, 5040)(rng);
    return kBlockSize;
}

// The job that the streams and the job writer make of the prolog and the
// input, each stream at its own block size, against the reference: once
// for every body loop that this processor can run.
void expect_reference_job(const TempDir& dir, const std::string& prolog, const std::string& input,
                          const JobSettings& settings, std::size_t prolog_block,
                          std::size_t input_block, std::size_t output_block) {
    const std::string expected = reference_job(prolog, input, settings);
    for (const BodyKernel& kernel : body_kernels()) {
        if (!kernel.supported()) continue;
        const JobRun run = run_job_in(dir, prolog, input, settings, prolog_block, input_block,
                                      output_block, kernel);
        EXPECT_EQ(JobStatus::written, run.status);
        EXPECT_BYTES_EQ(expected, run.output)
            << kernel.name << " body loop, blocks " << prolog_block << " " << input_block << " "
            << output_block;
    }
}

void expect_reference_job(const TempDir& dir, const std::string& prolog, const std::string& input,
                          const JobSettings& settings, std::size_t block) {
    expect_reference_job(dir, prolog, input, settings, block, block, block);
}

// Runs that cross the blocks of the input and of the output and the end of
// a string, with each stream at its own block size; tabs up to 20 blanks
// wide, wider than the fast path takes them.
TEST(ReferenceJob, ProgramMatchesTheReferenceOnLongRunsAcrossBlocks) {
    std::mt19937 rng(5);
    TempDir dir;
    for (int round = 0; round < 40; ++round) {
        const std::string prolog = random_runs(rng, rng() % 3000);
        const std::string input = random_runs(rng, rng() % 150000);
        JobSettings settings = random_settings(rng);
        settings.tab_fill = std::string(1 + rng() % 20, ' ');
        const std::size_t blocks[3] = {random_block(rng), random_block(rng), random_block(rng)};
        SCOPED_TRACE("round " + std::to_string(round));
        expect_reference_job(dir, prolog, input, settings, blocks[0], blocks[1], blocks[2]);
        if (HasFailure()) return;
    }
}

// Each kind of byte at and around the last place of a string, where the
// sixteen-byte steps give way to single bytes.
TEST(ReferenceJob, ProgramMatchesTheReferenceAroundTheStringLimit) {
    TempDir dir;
    for (const char special : {'\t', '(', '\x01', 'y'}) {
        for (std::size_t before = 65535 - 20; before <= 65535 + 1; ++before) {
            const std::string input =
                std::string(before, 'x') + special + std::string(40, 'z') + "\r\n\t(";
            JobSettings settings;
            settings.tab_fill = std::string(before % 2 == 0 ? 3 : 10, ' ');
            const std::size_t block = before % 3 == 0 ? 4093 : kBlockSize;
            SCOPED_TRACE("byte " + std::to_string(special) + " after " + std::to_string(before));
            expect_reference_job(dir, "%!PS\n", input, settings, block);
            if (HasFailure()) return;
        }
    }
}

// Each byte that needs work at every place of the body loop's 64-byte
// steps and of the input's blocks: a CR LF split by either, a CR that
// ends the input, page ends in short pages, a form feed among them, and
// runs dense with such bytes; tabs of 3 blanks and of 17, too many for
// the fast loop's table.
TEST(ReferenceJob, ProgramMatchesTheReferenceAroundChunkEdges) {
    TempDir dir;
    JobSettings settings;
    settings.page_length = 10;
    for (const std::string piece : {"\r\n", "\r", "\n", "\f", "(", "\t", "\r\r\n", "\xE9",
                                    "\n\n\n\n\n\f\n\n\n\n\n\n\n\n\n\n\n\n",
                                    "()\\\x01\xE9\t\r\n()\\\x7F\x80\r()\\\t\t()\\\r\n\r\n"}) {
        std::string input;
        for (std::size_t run = 0; run < 150; ++run) input += std::string(run, 'x') + piece;
        for (const std::size_t tab : {3u, 17u}) {
            settings.tab_fill = std::string(tab, ' ');
            for (const std::size_t block : {63u, 64u, 65u, 127u, 128u, 129u, 4096u}) {
                SCOPED_TRACE(escape_bytes(piece) + " in blocks of " + std::to_string(block) +
                             ", tabs of " + std::to_string(tab));
                expect_reference_job(dir, "%!PS\n", input, settings, block);
                if (HasFailure()) return;
            }
        }
    }
}

TEST(ReferenceJob, ProgramMatchesTheReferenceOnRandomInput) {
    std::mt19937 rng(20261222);
    TempDir dir;
    for (int round = 0; round < 200; ++round) {
        const std::string prolog = random_text(rng, rng() % 300);
        const std::string input = random_text(rng, rng() % 5000);
        const JobSettings settings = random_settings(rng);
        const std::size_t block = std::uniform_int_distribution<std::size_t>(1, 1100)(rng);
        SCOPED_TRACE("round " + std::to_string(round));
        expect_reference_job(dir, prolog, input, settings, block);
        if (HasFailure()) return;
    }
}

// UTF-8 text: characters of every length, their cut beginnings, stray
// and bad bytes, byte-order marks and combining marks after letters and
// after anything else, among tabs, escapes and line ends,
// with and without tab stops, now and then a line over the string limit.
std::string random_utf8(std::mt19937& rng, std::size_t size) {
    static const std::string kPieces[] = {
        "a", "Z", " ", "\t", "\n", "\r\n", "\f", "(", "\\", "\x01", "\r", "\xC3\xA9", "\xC5\x93",
        "\xD0\x96", "\xE2\x82\xAC", "\xE2\x80\x90", "\xE2\x80\x83", "\xEF\xBB\xBF",
        "\xF0\x9F\x98\x80", "\xC3", "\xE2\x82", "\xF0\x9F\x98", "\x80", "\xBF", "\xC0\xAF",
        "\xED\xA0\x80", "\xE0\xA4\x85", "\xED\x95\x9C", "\xE0\x80\xAF", "\xF4\x90\x80\x80", "\xFF",
        "e", "c", "\xCC\x81", "\xCC\x88", "\xCC\xA7", "\xCC\x84", "\xCC",
        // Letters, lines and signs of the other font sets,
        // a run of one of them, and a mark that composes
        // into Latin Extended-A.
        "\xC5\x81", "\xCE\xB1", "\xD0\x96\xD0\xB0\xD0\xB1 \xD0\xB2", "\xE2\x94\x80", "\xE2\x96\x80",
        "\xE2\x89\xA4", "\xE2\x9F\xA8", "\xE6\xBC\xA2", "\xCC\x8C"};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kPieces) - 1);
    std::string text = rng() % 4 == 0 ? "\xEF\xBB\xBF" : "";
    // `size` counts the pieces; a long run is extra.
    for (std::size_t pieces = 0; pieces < size;) {
        if (rng() % 500 == 0) text += std::string(65530 + rng() % 10, 'x');
        const std::string& piece = kPieces[pick(rng)];
        text += piece;
        pieces += piece.size();
    }
    return text;
}

TEST(ReferenceJob, ProgramMatchesTheReferenceOnUtf8AndTabStops) {
    std::mt19937 rng(13);
    TempDir dir;
    for (int round = 0; round < 100; ++round) {
        const std::string input = random_utf8(rng, rng() % 8000);
        JobSettings settings = random_settings(rng);
        settings.utf8 = rng() % 4 != 0;
        settings.tab_stop_width =
            rng() % 4 == 0
                ? std::int16_t{0}
                : static_cast<std::int16_t>(std::uniform_int_distribution<int>(3, 10)(rng));
        const std::size_t blocks[3] = {random_block(rng), random_block(rng), random_block(rng)};
        SCOPED_TRACE("round " + std::to_string(round) + ", utf8 " + std::to_string(settings.utf8) +
                     ", tab stops " + std::to_string(settings.tab_stop_width));
        expect_reference_job(dir, "%!PS\n", input, settings, blocks[0], blocks[1], blocks[2]);
        if (HasFailure()) return;
    }
}

TEST(ReferenceJob, ProgramMatchesTheReferenceOnOverlongLines) {
    std::mt19937 rng(7);
    TempDir dir;
    for (const std::size_t length : {65534u, 65535u, 65536u, 140000u}) {
        std::string input(length, 'x');
        for (int i = 0; i < 40; ++i) input[rng() % length] = "(\t\\)"[rng() % 4];
        const JobSettings settings = random_settings(rng);
        SCOPED_TRACE("line of " + std::to_string(length));
        expect_reference_job(dir, "%!PS\n", input, settings, 4096);
        if (HasFailure()) return;
    }
}

}  // namespace
