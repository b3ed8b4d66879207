/*
 * Checks the job writer from input bytes to exact output bytes: a prolog and a text go in with
 * some settings, and the whole job comes back as a string. A job is the copied prolog, then the
 * setup lines, then the body, in which text stands as (text)show strings followed by CRLF for a
 * line end or FF for a page end, with a final \x04. Most tests go through run_job; body_of builds
 * on it and cuts off the default setup lines, so it suits only default settings and an empty
 * prolog. The full-output test and the block-boundary test set up their own runs.
 */
#include "job/job_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/byte_strings.h"
#include "tests/support/job_run.h"
#include "tests/support/worked_examples.h"

namespace {

using examples::kDefaultSetup;
using examples::kFirstInput;
using examples::kFirstJob;
using examples::kOptionsJob;
using examples::kTinyProlog;

// The body of an empty text: one empty string, the page's end and the job's.
const std::string kEmptyBody = "()show\r\nFF \r\n\x04";

// One block_size goes to all three size parameters of run_job_in, so a tiny value puts block ends
// at nearly every byte at once. The body kernel is left to the default.
JobRun run_job(const std::string& prolog_bytes, const std::string& input_bytes,
               const JobSettings& settings = {}, std::size_t block_size = kBlockSize) {
    TempDir dir;
    return run_job_in(dir, prolog_bytes, input_bytes, settings, block_size, block_size, block_size);
}

// The search resumes one byte after each match, so overlapping matches would count too; the
// needles used here cannot overlap themselves.
std::size_t count_of(const std::string& haystack, const std::string& needle) {
    std::size_t n = 0;
    for (std::size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + 1))
        ++n;
    return n;
}

// The body of a job with default settings: what follows the setup lines.
std::string body_of(const std::string& input) {
    const JobRun run = run_job("", input);
    EXPECT_EQ(JobStatus::written, run.status);
    // rfind with position 0 can match only at the start, so this is a prefix test. The substr
    // below relies on it: it cuts by length alone.
    EXPECT_EQ(0u, run.output.rfind(kDefaultSetup, 0)) << escape_bytes(run.output);
    return run.output.substr(kDefaultSetup.size());
}

TEST(JobWriter, FirstWorkedExample) {
    const JobRun run = run_job(kTinyProlog, kFirstInput);
    EXPECT_EQ(JobStatus::written, run.status);
    EXPECT_BYTES_EQ(kFirstJob, run.output);
}

// The three stars stand for ESC, the byte E9 and a CR with no LF after it. The form feed closes
// the string and the page without a CRLF.
TEST(JobWriter, SecondWorkedExampleFormFeedAndStarredBytes) {
    EXPECT_BYTES_EQ("(ab)show\r\nFF \r\n(cd***e)show\r\nFF \r\n\x04", body_of("ab\fcd\x1B\xE9\re"));
}

// The expected job comes from the default block size. Sizes 1 to 5 cut line ends and setup text
// apart, and 511 to 513 lie on both sides of a power of two. The input ends in a CR, which must be
// settled with no byte after it.
TEST(JobWriter, SameJobAtEveryBlockSize) {
    const std::string expected = run_job("%!PS\r\n% x\n", kFirstInput + "\f(\r").output;
    for (const std::size_t block : {1u, 2u, 3u, 5u, 64u, 511u, 512u, 513u})
        EXPECT_BYTES_EQ(expected, run_job("%!PS\r\n% x\n", kFirstInput + "\f(\r", {}, block).output)
            << "block size " << block;
}

// CR LF stays as it is, a lone LF gains a CR, and a lone CR is kept, unlike in the body, where it
// becomes a star. Ctrl-Z and what follows it are dropped.
TEST(JobWriter, PrologIsCopiedInTextModeUpToCtrlZ) {
    const JobRun run = run_job(
        "a\r\nb\nc\r\x1A"
        "junk",
        "");
    EXPECT_BYTES_EQ("a\r\nb\r\nc\r" + kDefaultSetup + kEmptyBody, run.output);
}

struct BodyCase {
    const char* name;
    std::string input;
    std::string body;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const BodyCase& c, std::ostream* os) {
    *os << c.name;
}

class BodyEdges : public testing::TestWithParam<BodyCase> {};

TEST_P(BodyEdges, Converts) {
    EXPECT_BYTES_EQ(GetParam().body, body_of(GetParam().input));
}

// A line end or form feed always opens another string, so input that ends in one still gives a
// last "()show" and page end. The DEL case passes its length, 9, because the text holds a NUL that
// would otherwise end it. The Ctrl-Z literal is in two pieces because the c of "cd" would be read
// as a further hex digit of \x1A.
INSTANTIATE_TEST_SUITE_P(
    JobWriter, BodyEdges,
    testing::Values(BodyCase{"EmptyInput", "", kEmptyBody},
                    BodyCase{"LastLineWithoutLineEnd", "abc", "(abc)show\r\nFF \r\n\x04"},
                    BodyCase{"FinalLineEndGivesEmptyString", "abc\n",
                             "(abc)show\r\nCRLF\r\n()show\r\nFF \r\n\x04"},
                    BodyCase{"FormFeedAfterLineEnd", "a\n\f",
                             "(a)show\r\nCRLF\r\n()show\r\nFF \r\n()show\r\nFF \r\n\x04"},
                    BodyCase{"FormFeedThenLineEnd", "\f\nb",
                             "()show\r\nFF \r\n()show\r\nCRLF\r\n(b)show\r\nFF \r\n\x04"},
                    BodyCase{"FormFeedSplitsALine", "ab\fcd\n",
                             "(ab)show\r\nFF \r\n(cd)show\r\nCRLF\r\n()show\r\nFF \r\n\x04"},
                    BodyCase{"EscapesStandingAlone", "\\\n(\n)",
                             "(\\\\)show\r\nCRLF\r\n(\\()show\r\nCRLF\r\n(\\))show\r\nFF \r\n\x04"},
                    BodyCase{"DelPassesControlAndHighBytesStar",
                             std::string("\x7F\x01\x00\x0B\x1B\x80\xFF~ ", 9),
                             "(\x7F******~ )show\r\nFF \r\n\x04"},
                    BodyCase{"LoneCrIsStarCrLfIsLineEnd", "a\rb\r\nc",
                             "(a*b)show\r\nCRLF\r\n(c)show\r\nFF \r\n\x04"},
                    BodyCase{"CtrlZEndsTheBody",
                             "ab\x1A"
                             "cd\n",
                             "(ab)show\r\nFF \r\n\x04"},
                    BodyCase{"TabInMidWord", "a\tb", "(a   b)show\r\nFF \r\n\x04"}),
    [](const testing::TestParamInfo<BodyCase>& case_info) { return case_info.param.name; });

// Expected body for `lines` line ends with the given page length.
std::string paged_body(int lines, int page_length) {
    std::string body;
    int count = 0;
    for (int i = 0; i < lines; ++i) {
        body += "(x)show\r\n";
        // The comma expression resets the count and yields the page end. With a page_length of 0
        // the test never holds, since count is already 1 at the first comparison, so all line ends
        // come out as CRLF.
        body += ++count == page_length ? (count = 0, "FF \r\n") : "CRLF\r\n";
    }
    return body + kEmptyBody;
}

TEST(JobWriter, PageEndsAfterPageLengthLinesAndCountsAgain) {
    JobSettings settings;
    settings.page_length = 10;
    std::string input;
    for (int i = 0; i < 25; ++i) input += "x\r\n";
    const std::string out = run_job("", input, settings).output;
    const std::string body = out.substr(kDefaultSetup.size());
    EXPECT_BYTES_EQ(paged_body(25, 10), body);
    EXPECT_EQ(3u, count_of(body, "FF \r\n"));  // lines 10 and 20, and the end
}

TEST(JobWriter, FormFeedResetsTheLineCount) {
    JobSettings settings;
    settings.page_length = 10;
    std::string input = "x\nx\nx\n\f";
    for (int i = 0; i < 10; ++i) input += "x\n";
    const std::string body = run_job("", input, settings).output.substr(kDefaultSetup.size());
    // Each line is 15 bytes, 9 for "(x)show\r\n" and 6 for "CRLF\r\n", so the substr keeps three
    // lines and drops the closing empty body. Had the form feed not reset the count, the page
    // would end after the seventh of the ten later lines instead of the tenth.
    EXPECT_BYTES_EQ(
        paged_body(3, 0).substr(0, std::size_t{3} * 15) + "()show\r\nFF \r\n" + paged_body(10, 10),
        body);
}

TEST(JobWriter, SetupLinesFollowTheSettings) {
    JobSettings settings;
    settings.landscape = true;
    settings.compressed = true;
    settings.font_number = 2;
    settings.point_size = 9.5f;
    settings.tab_fill = "    ";
    const JobRun run = run_job(kTinyProlog, kFirstInput, settings);
    EXPECT_BYTES_EQ(kOptionsJob, run.output);
    // A point size of 0 leaves the size out: the font line is just "3FONT" and the body follows
    // directly.
    settings.font_number = 3;
    settings.point_size = 0.0f;
    EXPECT_NE(std::string::npos, run_job("", "", settings).output.find("Cmp+\r\n3FONT\r\n()show"));
}

// A PostScript string holds at most 65,535 characters; a longer line goes
// on in the next string on the same printed line.
TEST(JobWriter, OverlongLineIsSplitAtTheStringLimit) {
    const std::string exact(65535, 'a');
    EXPECT_BYTES_EQ("(" + exact + ")show\r\nFF \r\n\x04", body_of(exact));

    EXPECT_BYTES_EQ("(" + exact + ")show\r\n(b)show\r\nFF \r\n\x04", body_of(exact + "b"));

    // An escaped byte counts once and moves whole into the next string.
    const std::string almost(65534, 'a');
    // The "(" is character 65,535 although its escape takes two bytes, so it still fits and the
    // ")" opens the next string.
    EXPECT_BYTES_EQ("(" + almost + "\\()show\r\n(\\))show\r\nCRLF\r\n()show\r\nFF \r\n\x04",
                    body_of(almost + "()\n"));

    // A tab's blanks stay together in one string.
    EXPECT_BYTES_EQ("(" + almost + ")show\r\n(   )show\r\nFF \r\n\x04", body_of(almost + "\t"));
}

// Each line of 70,000 splits into 65,535 and 4,465 characters. Ten lines must still make one page:
// nine CRLF, one FF at the tenth line and one at the job's end. Counting strings instead of lines
// would end the page after five.
TEST(JobWriter, LineCountIgnoresSplits) {
    JobSettings settings;
    settings.page_length = 10;
    std::string input;
    for (int i = 0; i < 10; ++i) input += std::string(70000, 'z') + "\n";
    const std::string body = run_job("", input, settings).output;
    EXPECT_EQ(2u, count_of(body, "FF \r\n"));
    EXPECT_EQ(9u, count_of(body, "CRLF\r\n"));
    EXPECT_EQ(10u, count_of(body, ")show\r\n(" + std::string(70000 - 65535, 'z') + ")show"));
}

TEST(JobWriter, ReportsAFullOutput) {
    TempDir dir;
    write_file(dir.file("prolog"), "%!\n");
    write_file(dir.file("in"), std::string(100000, 'x'));
    TextModeReader prolog;
    TextModeReader input;
    TextModeWriter output;
    ASSERT_TRUE(prolog.open(dir.file("prolog").c_str()));
    ASSERT_TRUE(input.open(dir.file("in").c_str()));
    // On Linux this device opens normally and then fails each write for lack of space; systems
    // without it skip the test.
    if (!output.open("/dev/full")) GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(JobStatus::output_write_failed, JobWriter::write_job(prolog, input, output, {}));
}

// A CR that ends a block of the input waits for the next block, whose
// first byte decides whether it goes: in every kernel.
TEST(JobWriter, CrLfAcrossEveryBlockBoundary) {
    TempDir dir;
    // With blocks of 512, offset 511 makes the CR the last byte of a block and the LF the first of
    // the next. The other offsets keep the pair together on either side of that boundary. The
    // later CRs, before z and at the very end, have no LF and become stars.
    for (const std::size_t at : {510u, 511u, 512u, 513u}) {
        const std::string input = std::string(at, 'x') + "\r\ny\rz\r";
        for (const BodyKernel& kernel : body_kernels()) {
            if (!kernel.supported()) continue;
            const JobRun run = run_job_in(dir, "", input, JobSettings{}, 512, 512, 512, kernel);
            EXPECT_BYTES_EQ(examples::kDefaultSetup + "(" + std::string(at, 'x') +
                                ")show\r\nCRLF\r\n(y*z*)show\r\nFF \r\n\x04",
                            run.output)
                << "CR at offset " << at << ", " << kernel.name;
        }
    }
}

}  // namespace
