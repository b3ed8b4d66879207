// The structured job's layout takes the runs of plain bytes whole, found
// 64 at a time by each kernel, and the bytes that need the rules one by
// one: the same job for random texts made of the bytes that matter, in
// every font and shape, by every kernel and at block sizes that cut the
// text anywhere, as when the text is read a byte at a time, which leaves
// no run longer than one byte and every UTF-8 sequence to the decoder.
#include "job/structured_job.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "job/body/body_loop.h"
#include "tests/support/byte_strings.h"
#include "tests/support/temp_dir.h"

namespace {

std::string structured_job_of(const TempDir& dir, const std::string& text,
                              const JobSettings& settings, std::size_t input_block,
                              const BodyKernel& kernel = body_kernels()[0]) {
    write_file(dir.file("prolog"), "%!PS\n/p 1 def\n");
    write_file(dir.file("in"), text);
    TextModeReader prolog;
    TextModeReader input;
    TextModeWriter output;
    EXPECT_TRUE(prolog.open(dir.file("prolog").c_str()));
    EXPECT_TRUE(input.open(dir.file("in").c_str(), input_block));
    EXPECT_TRUE(output.open(dir.file("out").c_str()) && output.truncate());
    const JobStatus status =
        write_structured_job(prolog, input, output, settings, {"in", "2025-12-25 12:00"}, kernel);
    EXPECT_EQ(JobStatus::written, status);
    EXPECT_TRUE(output.close());
    return read_file(dir.file("out"));
}

// Words of letters of different widths, and every byte with a rule of its
// own: escapes, tabs, CR alone and before LF, form feeds, stars, 0x7F.
std::string random_text(std::mt19937& random, std::size_t size) {
    static const std::vector<std::string> kPieces = {
        "a",
        "i",
        "m",
        "W",
        " ",
        "(",
        ")",
        "\\",
        "\t",
        "\t\t",
        "\r\n",
        "\n",
        "\r",
        "\f",
        "\x1b",
        "\xe9",
        "\x7f",
        "lll",
        "WWWW",
        "....",
        "\x1a",
        // UTF-8: code page 1252, Latin Extended-A, Greek, Cyrillic, box
        // drawing, a sign, a wide character, marks that compose and one
        // that does not, a byte-order mark, sequences cut short.
        "\xc3\xa9",
        "\xc5\x82",
        "\xce\xb1\xce\xb2",
        "\xd0\x96",
        "\xe2\x94\x80",
        "\xe2\x88\x9e",
        "\xe4\xb8\xad",
        "e\xcc\x81",
        "c\xcc\x81",
        "x\xcc\x81",
        "\xef\xbb\xbf",
        "\xe2\x94",
        "\xc3",
        // Terminal text: SGR in its forms, other sequences, overstrike.
        "\x1b[1m",
        "\x1b[0m",
        "\x1b[4;31m",
        "\x1b[38;5;208m",
        "\x1b[48;2;1;2;3m",
        "\x1b[7m",
        "\x1b[K",
        "\x1b[2J",
        "\x1b]8;;http://x/\x1b\\",
        "\x1b]0;t\x07",
        "\x1b(B",
        "\b",
        "_\b",
    };
    std::uniform_int_distribution<std::size_t> pick(0, kPieces.size() - 1);
    // Long lines come in runs of plain letters.
    std::uniform_int_distribution<std::size_t> run(0, 30);
    std::string text;
    while (text.size() < size) {
        const std::string& piece = kPieces[pick(random)];
        text += piece;
        if (piece == "a") text.append(run(random) * 7, 'a');
    }
    return text;
}

// The job read a byte at a time by the portable kernel, against every
// kernel at another block size.
void expect_same_jobs(const TempDir& dir, const std::string& text, const JobSettings& settings,
                      std::size_t block) {
    const std::string by_byte = structured_job_of(dir, text, settings, 1);
    for (const BodyKernel& kernel : body_kernels()) {
        if (!kernel.supported()) continue;
        SCOPED_TRACE(kernel.name);
        EXPECT_BYTES_EQ(by_byte, structured_job_of(dir, text, settings, block, kernel));
    }
}

TEST(StructuredJob, EveryKernelAndBlockSizeWritesTheSameJob) {
    std::mt19937 random(20261225);
    const TempDir dir;
    struct Shape {
        int font;
        bool compressed;
        bool landscape;
        float point_size;
    };
    const Shape shapes[] = {
        {1, false, false, 0.0f},  {2, false, false, 0.0f}, {3, false, false, 0.0f},
        {1, true, true, 0.0f},    {2, true, false, 0.0f},  {3, false, true, 31.5f},
        {1, false, false, 95.0f}, {2, false, false, 2.0f}, {1, false, false, 3.0f},
    };
    int round = 0;
    for (const Shape& shape : shapes) {
        for (int variant = 0; variant < 6; ++variant, ++round) {
            JobSettings settings;
            settings.structured = true;
            settings.paper = {"a4", 595, 842};
            settings.font_number = static_cast<std::int16_t>(shape.font);
            settings.compressed = shape.compressed;
            settings.landscape = shape.landscape;
            settings.point_size = shape.point_size;
            settings.header = variant % 2 == 1;
            settings.ctrl_z_is_text = variant >= 2;
            settings.page_length_given = variant == 3;
            settings.page_length = 10;
            if (variant == 1) settings.tab_stop_width = 8;
            if (variant == 2) settings.tab_fill = "       ";
            settings.utf8 = variant == 0 || variant >= 3;
            const std::string text = random_text(random, 3000);
            const std::size_t block = 64 + static_cast<std::size_t>(round % 5) * 97;
            SCOPED_TRACE("shape " + std::to_string(round) + ", text " + escape_bytes(text));
            expect_same_jobs(dir, text, settings, block);
        }
    }
}

// A text with a header is laid out twice, and the first pass only counts
// the sheets: its count is the sheets that the second writes, each "Page k
// of N", for rows cut at every place, around the halves of wide characters
// too, in columns, with line numbers.
TEST(StructuredJob, TheCountedSheetsAreTheWrittenOnes) {
    std::mt19937 random(20270103);
    const TempDir dir;
    std::string wide;
    for (std::size_t n = 0; n < 90; ++n)
        wide += std::string(n, 'a') + "\xe4\xb8\xad\xe4\xb8\xad(\xe4\xb8\xad\n" +
                std::string(n % 5, '\t') + "\xe4\xb8\xad" + std::string(n, ')') + "\n";
    for (std::size_t n = 0; n < 600; ++n) {  // wide characters, row after row
        wide += std::string(n % 3, 'a');
        for (std::size_t i = 0; i < 60 + n / 3; ++i) wide += "\xe4\xb8\xad";
        wide += "x\n";
    }
    const float sizes[] = {0.0f, 24.5f, 61.0f};
    for (int round = 0; round < 18; ++round) {
        JobSettings settings;
        settings.structured = true;
        settings.header = true;
        settings.paper = {"a4", 595, 842};
        settings.font_number = round % 6 == 5 ? 2 : 1;
        settings.utf8 = round % 2 == 0;
        settings.point_size = sizes[round % 3];
        settings.columns = round % 4 == 3 ? 2 : 1;
        settings.line_numbers = round % 4 == 3;
        settings.page_length_given = true;
        settings.page_length = 10;
        std::string text = random_text(random, 3000) + wide;
        std::erase(text, '\x1a');  // which would end it
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string job = structured_job_of(dir, text, settings, 4096);
        std::size_t pages = 0;
        for (std::size_t at = job.find("%%Page: "); at != std::string::npos;
             at = job.find("%%Page: ", at + 1))
            ++pages;
        ASSERT_GT(pages, 1u);
        const std::string last =
            "(Page " + std::to_string(pages) + " of " + std::to_string(pages) + ")HP";
        EXPECT_NE(std::string::npos, job.find(last)) << job.substr(job.rfind("%%Page: "), 200);
    }
}

// A CR LF that the reads split is one line end; a CR alone goes back to
// the start of the row, whose cells what follows overwrites, at the end of
// the text too: one byte a read, in every font.
TEST(StructuredJob, LineEndsThatReadsSplit) {
    const TempDir dir;
    for (const std::int16_t font : {std::int16_t{1}, std::int16_t{2}}) {
        JobSettings settings;
        settings.structured = true;
        settings.paper = {"a4", 595, 842};
        settings.font_number = font;
        const std::string job = structured_job_of(dir, "ab\r\ncd\r\r\ne\rf\r", settings, 1);
        const std::size_t from = job.find("BP\r\n");
        ASSERT_NE(std::string::npos, from);
        EXPECT_BYTES_EQ("BP\r\n(ab)R\r\n(cd)R\r\n(f)R\r\nEP\r\n",
                        job.substr(from, job.find("%%Trailer") - from));
    }
}

// UTF-8 where it matters to the rows: a composed letter, wider than its
// letter in Helvetica, at every place around a row's end, and byte-order
// marks at the start, cut by the reads, and inside the text.
TEST(StructuredJob, Utf8AtEveryPlaceOfARow) {
    const TempDir dir;
    std::string text =
        "\xEF\xBB\xBF"
        "a\xEF\xBB\xBF\n";
    for (std::size_t n = 40; n < 240; n += 3)
        text += std::string(n, 'i') + "i\xCC\x88" + std::string(n % 7, 'x') + "e\xCC\x81\xCC\x81\n";
    for (const std::int16_t font : {std::int16_t{1}, std::int16_t{2}, std::int16_t{3}}) {
        for (const std::size_t block : {std::size_t{2}, std::size_t{17}, std::size_t{4096}}) {
            JobSettings settings;
            settings.structured = true;
            settings.utf8 = true;
            settings.paper = {"a4", 595, 842};
            settings.font_number = font;
            SCOPED_TRACE("font " + std::to_string(font) + ", block " + std::to_string(block));
            expect_same_jobs(dir, text, settings, block);
        }
    }
}

#ifndef _WIN32
// The pipe and its writer are POSIX's; the passes are the same code on
// every system.
// A text with a header is read twice: the sheets counted, then written.
// A file that changes between the two passes is held to the first: bytes
// added are left out, so that "Page k of N" stays true, and bytes lost fail
// the job as a read would. The prolog, copied between the passes, comes
// through a pipe more than full: its writer, here, changes the text once the
// job has begun to read the prolog, when the first pass is over.
TEST(StructuredJob, SecondPassHeldToTheFirst) {
    const TempDir dir;
    const std::string counted = "1\n2\n3\n4\n";
    struct Case {
        const char* what;
        std::string changed;
        JobStatus status;
    };
    const Case cases[] = {
        {"the file grew", counted + "5\n6\n7\n8\n9\n", JobStatus::written},
        {"the file shrank", "1\n2\n", JobStatus::input_read_failed},
        {"the file is as it was", counted, JobStatus::written},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(dir.file("in"), counted);
        int pipe_ends[2];
        ASSERT_EQ(0, pipe(pipe_ends));
        // More than a pipe holds: the writes end only once the job reads.
        const std::string prolog = "%!PS\n" + std::string(1 << 20, '%') + "\n/p 1 def\n";
        std::thread prolog_writer([&] {
            const std::size_t first = prolog.size() - 16;
            for (std::size_t at = 0; at < first;) {
                const ssize_t n = write(pipe_ends[1], prolog.data() + at, first - at);
                if (n <= 0) break;
                at += static_cast<std::size_t>(n);
            }
            write_file(dir.file("in"), c.changed);
            (void)!write(pipe_ends[1], prolog.data() + first, 16);
            close(pipe_ends[1]);
        });
        JobSettings settings;
        settings.structured = true;
        settings.header = true;
        settings.page_length_given = true;
        settings.page_length = 2;
        settings.paper = {"a4", 595, 842};
        TextModeReader prolog_reader;
        TextModeReader input;
        TextModeWriter output;
        ASSERT_TRUE(prolog_reader.attach(pipe_ends[0]));
        ASSERT_TRUE(input.open(dir.file("in").c_str()));
        ASSERT_TRUE(output.open(dir.file("out").c_str()) && output.truncate());
        const JobStatus status = write_structured_job(prolog_reader, input, output, settings,
                                                      {"in", "2025-12-25 12:00"});
        prolog_writer.join();
        close(pipe_ends[0]);
        EXPECT_TRUE(output.close());
        EXPECT_EQ(c.status, status);
        if (status != JobStatus::written) continue;
        const std::string job = read_file(dir.file("out"));
        const std::size_t from = job.find("%%Page: 1 1");
        ASSERT_NE(std::string::npos, from);
        EXPECT_BYTES_EQ(
            "%%Page: 1 1\r\n(in)(2025-12-25 12:00)(Page 1 of 2)HP\r\n(1)R\r\n(2)R\r\nEP\r\n"
            "%%Page: 2 2\r\n(in)(2025-12-25 12:00)(Page 2 of 2)HP\r\n(3)R\r\n(4)R\r\nEP\r\n"
            "%%Trailer\r\nDEnd\r\n%%EOF\r\n",
            job.substr(from));
    }
}
#endif

}  // namespace
