// A job of several inputs (/B): the list read from a file or standard
// input, each file from a new sheet with its own header and page labels,
// and every input opened before the output is touched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/byte_strings.h"
#include "tests/support/console_texts.h"
#include "tests/support/program_folder.h"

namespace {

// The files' time of change, as the headers print it in UTC.
constexpr std::time_t kChanged = 1782907200;  // 2026-07-01 12:00 UTC
constexpr const char* kDate = "(2026-07-01 12:00)";

class InputList : public testing::Test, public ProgramFolder {
   protected:
    void SetUp() override {
        write_file(prolog(), "%!PS\r\n/p 1 def\r\n");
        setenv("PAPERSIZE", "letter", 1);
        setenv("TZ", "UTC", 1);
        unsetenv("PAPERCONF");
        std::string twelve;
        // Appended piece by piece: g++ 12 at -O3 takes "l" + ... for
        // overlapping copies (-Wrestrict).
        for (int n = 1; n <= 12; ++n) twelve.append("l").append(std::to_string(n)).append("\n");
        write_dated("a.txt", "one\ntwo\n");
        write_dated("b c.txt", twelve);
        write_dated("c.txt", "");
    }

    void write_dated(const std::string& name, const std::string& text) const {
        write_file(work(name), text);
        const timespec times[2] = {{kChanged, 0}, {kChanged, 0}};
        ASSERT_EQ(0, utimensat(AT_FDCWD, work(name).c_str(), times, 0));
    }
};

// The job from its first page on.
std::string pages_of(const std::string& job) {
    const std::size_t at = job.find("%%Page: ");
    return at == std::string::npos ? "(no pages)" : job.substr(at);
}

std::string comment(const std::string& job, const std::string& name) {
    const std::size_t at = job.find("%%" + name + ": ");
    return at == std::string::npos ? "(none)" : job.substr(at, job.find("\r\n", at) - at);
}

std::string page(const std::string& labels, const std::string& header,
                 const std::vector<std::string>& rows) {
    std::string text = "%%Page: " + labels + "\r\n" + header + "\r\n";
    for (const std::string& row : rows) text += "(" + row + ")R\r\n";
    return text + "EP\r\n";
}

// The three files with L=10 and a header: each begins a sheet, its header
// has its own name and date, "Page k of N" counts its own sheets, and the
// %%Page label is its own page number while the ordinal runs on.
std::string three_files_with_headers() {
    const std::string a = std::string("(a.txt)") + kDate;
    const std::string b = std::string("(b c.txt)") + kDate;
    const std::string c = std::string("(c.txt)") + kDate;
    return page("1 1", a + "(Page 1 of 1)HP", {"one", "two"}) +
           page("1 2", b + "(Page 1 of 2)HP",
                {"l1", "l2", "l3", "l4", "l5", "l6", "l7", "l8", "l9", "l10"}) +
           page("2 3", b + "(Page 2 of 2)HP", {"l11", "l12"}) +
           page("1 4", c + "(Page 1 of 1)HP", {}) + "%%Trailer\r\nDEnd\r\n%%EOF\r\n";
}

// LF or CR LF, a last line without its end, and lines that are empty or
// blank skipped: the same job; a name with a blank is one name.
TEST_F(InputList, EachFileFromANewSheetWithItsOwnHeader) {
    for (const char* list : {"a.txt\nb c.txt\nc.txt\n", "a.txt\r\n\r\n  \t\r\nb c.txt\r\nc.txt",
                             "\n\na.txt\nb c.txt\n\nc.txt\n\n"}) {
        SCOPED_TRACE(escape_bytes(list));
        write_file(work("list"), list);
        const Outcome outcome = run({"list", "out.ps", "/B", "/H", "L=10"});
        EXPECT_EQ(0, outcome.status);
        EXPECT_BYTES_EQ(console_written("out.ps"), outcome.out);
        const std::string job = read_file(work("out.ps"));
        EXPECT_BYTES_EQ(three_files_with_headers(), pages_of(job));
        EXPECT_EQ("%%Pages: 4", comment(job, "Pages"));
        EXPECT_EQ("%%Title: list", comment(job, "Title"));
    }
}

TEST_F(InputList, ListFromStandardInput) {
    write_file(work("list"), "a.txt\nb c.txt\nc.txt\n");
    RunOptions options;
    options.stdin_fd = open(work("list").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(options.stdin_fd, 0);
    const Outcome outcome = run({"-", "out.ps", "/b", "/h", "L=10"}, options);
    close(options.stdin_fd);
    EXPECT_EQ(0, outcome.status);
    EXPECT_BYTES_EQ(console_written("out.ps"), outcome.out);
    const std::string job = read_file(work("out.ps"));
    EXPECT_BYTES_EQ(three_files_with_headers(), pages_of(job));
    EXPECT_EQ("%%Title: standard input", comment(job, "Title"));
}

// Without a header the pages are counted as they are written: %%Pages at
// the end, the labels restarting with each file all the same.
TEST_F(InputList, WithoutHeaderPagesAreCountedAtTheEnd) {
    write_file(work("list"), "a.txt\nb c.txt\nc.txt\n");
    ASSERT_EQ(0, run({"list", "out.ps", "/B", "L=10"}).status);
    const std::string job = read_file(work("out.ps"));
    EXPECT_EQ("%%Pages: (atend)", comment(job, "Pages"));
    EXPECT_BYTES_EQ(
        page("1 1", "BP", {"one", "two"}) +
            page("1 2", "BP", {"l1", "l2", "l3", "l4", "l5", "l6", "l7", "l8", "l9", "l10"}) +
            page("2 3", "BP", {"l11", "l12"}) + page("1 4", "BP", {}) +
            "%%Trailer\r\nDEnd\r\n%%Pages: 4\r\n%%EOF\r\n",
        pages_of(job));
    // A list that names nothing is one blank sheet, as an empty text is:
    // a job without a page stops a spooler.
    write_file(work("list"), "\n \n");
    ASSERT_EQ(0, run({"list", "out.ps", "/B"}).status);
    EXPECT_BYTES_EQ("%%Page: 1 1\r\nBP\r\nEP\r\n%%Trailer\r\nDEnd\r\n%%Pages: 1\r\n%%EOF\r\n",
                    pages_of(read_file(work("out.ps"))));
    ASSERT_EQ(0, run({"list", "out.ps", "/B", "/H"}).status);
    const std::string headed = read_file(work("out.ps"));
    EXPECT_EQ("%%Pages: 1", comment(headed, "Pages"));
    EXPECT_BYTES_EQ("%%Page: 1 1\r\nBP\r\nEP\r\n%%Trailer\r\nDEnd\r\n%%EOF\r\n", pages_of(headed));
}

// Line numbers count each file's own lines: they start again at 1 with
// every file, on its new sheet.
TEST_F(InputList, LineNumbersRestartWithEachFile) {
    write_file(work("list"), "a.txt\nb c.txt\n");
    ASSERT_EQ(0, run({"list", "out.ps", "/B", "N=5"}).status);
    const std::string job = read_file(work("out.ps"));
    std::string numbers;
    for (std::size_t at = job.find(" N("); at != std::string::npos; at = job.find(" N(", at + 1))
        numbers +=
            job.substr(job.rfind('\n', at) + 1, job.find('\r', at) - job.rfind('\n', at) - 1) + "|";
    EXPECT_EQ("5 N(l5)R|10 N(l10)R|", numbers);
    ASSERT_EQ(0, run({"list", "out.ps", "/B", "/N"}).status);
    const std::string every = read_file(work("out.ps"));
    EXPECT_NE(std::string::npos, every.find("\r\n1 N(one)R\r\n2 N(two)R\r\nEP\r\n"));
    EXPECT_NE(std::string::npos, every.find("BP\r\n1 N(l1)R\r\n2 N(l2)R\r\n"));
}

// Every input is opened before the output is touched: one that cannot be,
// or the output among the inputs or as the list, refuses the run and
// leaves the output as it was.
TEST_F(InputList, InputThatCannotBeOpenedOrIsTheOutputLeavesTheOutputAlone) {
    std::filesystem::create_directory(work("sub"));
    const struct {
        const char* what;
        std::string list;
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {"a missing file",
         "a.txt\nmissing.txt\nc.txt\n",
         {"list", "keep.ps"},
         console_cannot_open_input("missing.txt")},
        {"a folder", "a.txt\nsub\n", {"list", "keep.ps"}, console_cannot_open_input("sub")},
        {"a name with a NUL in it",
         std::string("a.txt\0x\n", 8),
         {"list", "keep.ps"},
         console_cannot_open_input(std::string("a.txt\0x", 7))},
        {"a name with a blank too many",
         "a.txt \n",
         {"list", "keep.ps"},
         console_cannot_open_input("a.txt ")},
        {"the output in the list",
         "a.txt\nkeep.ps\n",
         {"list", "keep.ps"},
         console_output_is_input("keep.ps")},
        {"the output by another name",
         "a.txt\n./sub/../keep.ps\n",
         {"list", "keep.ps"},
         console_output_is_input("keep.ps")},
        {"the output as the list",
         "a.txt\n",
         {"keep.ps", "keep.ps"},
         console_output_is_input("keep.ps")},
        {"no list", "", {"nolist", "keep.ps"}, console_cannot_open_input("nolist")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(work("list"), c.list);
        write_file(work("keep.ps"), "precious");
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"/B", "/H"});
        const Outcome outcome = run(args);
        EXPECT_EQ(1, outcome.status);
        EXPECT_BYTES_EQ(c.message, outcome.out);
        EXPECT_EQ("precious", read_file(work("keep.ps")));
    }
    write_file(work("list"), "a.txt\nmissing.txt\n");
    EXPECT_EQ(1, run({"list", "new.ps", "/B"}).status);
    EXPECT_FALSE(file_exists(work("new.ps")));
}

// A regular file is closed after its check and opened again in its turn:
// a list of many files runs under a limit of a few descriptors, with a
// header read twice.
TEST_F(InputList, ManyFilesUnderALowDescriptorLimit) {
    constexpr int kFiles = 300;
    std::string list;
    for (int n = 0; n < kFiles; ++n) {
        const std::string name = std::string("f").append(std::to_string(n)).append(".txt");
        write_file(work(name), "text of " + name + "\n");
        list += name + "\n";
    }
    write_file(work("list"), list);
    RunOptions options;
    options.descriptor_limit = 16;
    const Outcome outcome = run({"list", "out.ps", "/B", "/H"}, options);
    EXPECT_EQ(0, outcome.status) << escape_bytes(outcome.out);
    const std::string job = read_file(work("out.ps"));
    EXPECT_EQ("%%Pages: 300", comment(job, "Pages"));
    EXPECT_NE(std::string::npos, job.find("(f299.txt)"));
    EXPECT_NE(std::string::npos, job.find("%%Page: 1 300\r\n"));
}

// A FIFO in the list is read once: kept open from its check on, and kept
// in a temporary file for the header's second pass.
TEST_F(InputList, StreamInTheListIsReadOnce) {
    ASSERT_EQ(0, mkfifo(work("pipe").c_str(), 0600));
    std::thread writer([this] {
        std::ofstream fifo(work("pipe"), std::ios::binary);
        fifo << "from the pipe\n";
    });
    write_file(work("list"), "a.txt\npipe\nc.txt\n");
    RunOptions options;
    options.time_limit = 20;
    const Outcome outcome = run({"list", "out.ps", "/B", "/H"}, options);
    // A run that never opened the FIFO leaves the writer waiting for a reader.
    const int reader = open(work("pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer.join();
    if (reader >= 0) close(reader);
    EXPECT_EQ(0, outcome.status) << escape_bytes(outcome.out);
    const std::string job = read_file(work("out.ps"));
    EXPECT_EQ("%%Pages: 3", comment(job, "Pages"));
    const std::size_t at = job.find("%%Page: 1 2\r\n(pipe)");
    ASSERT_NE(std::string::npos, at);
    EXPECT_BYTES_EQ("(Page 1 of 1)HP\r\n(from the pipe)R\r\nEP\r\n",
                    job.substr(job.find("(Page", at), 39));
}

}  // namespace
