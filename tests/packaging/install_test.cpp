// Runs the real install rules: `cmake --install` into a temporary prefix and
// `cpack` into a temporary folder, then checks the tree each one lays out
// and runs the program from it, away from the build folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "job/job_settings.h"
#include "tests/support/byte_strings.h"
#include "tests/support/console_texts.h"
#include "tests/support/reference_job.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const std::string kBuildDir = VANTREL_BUILD_DIR;
const std::string kSourceDir = VANTREL_SOURCE_DIR;

// Every entry that each package lays out below its prefix, as `ls -l`
// shows the mode, and the link's target. The folders that both share are
// in both lists.
const std::vector<std::string> kProgramLayout = {
    "drwxr-xr-x bin/",
    "lrwxrwxrwx bin/vantrel -> ../lib/vantrel/vantrel",
    "drwxr-xr-x lib/",
    "drwxr-xr-x lib/vantrel/",
    "-rw-r--r-- lib/vantrel/POSTSCRI.DLD",
    "-rwxr-xr-x lib/vantrel/vantrel",
    "drwxr-xr-x share/",
    "drwxr-xr-x share/doc/",
    "drwxr-xr-x share/doc/vantrel/",
    "-rw-r--r-- share/doc/vantrel/changelog.gz",
    "-rw-r--r-- share/doc/vantrel/copyright",
    "drwxr-xr-x share/man/",
    "drwxr-xr-x share/man/man1/",
    "-rw-r--r-- share/man/man1/vantrel.1.gz",
};
const std::vector<std::string> kCupsLayout = {
    "drwxr-xr-x lib/",
    "drwxr-xr-x lib/cups/",
    "drwxr-xr-x lib/cups/filter/",
    "-rwxr-xr-x lib/cups/filter/vantreltops",
    "drwxr-xr-x lib/vantrel/",
    "-rwxr-xr-x lib/vantrel/vantrel-cups-switches",
    "drwxr-xr-x share/",
    "drwxr-xr-x share/cups/",
    "drwxr-xr-x share/cups/mime/",
    "-rw-r--r-- share/cups/mime/vantrel.convs",
    "drwxr-xr-x share/doc/",
    "drwxr-xr-x share/doc/vantrel-cups/",
    "-rw-r--r-- share/doc/vantrel-cups/changelog.gz",
    "-rw-r--r-- share/doc/vantrel-cups/copyright",
};

// Lines ended by a bare LF and by CR LF, a tab, characters that need
// escaping and a form feed: enough to show that the installed prolog is
// the one shipped and that the program behind the link is the real one.
const std::string kInput = "Part no.\tQty\r\nA-1001 (M8)\t1200\nback\\slash\fnext page\r\n";

std::string mode_text(mode_t mode) {
    std::string text = S_ISDIR(mode) ? "d" : S_ISLNK(mode) ? "l" : "-";
    const char* letters = "rwxrwxrwx";
    for (int bit = 0; bit < 9; ++bit) text += (mode & (0400u >> bit)) != 0 ? letters[bit] : '-';
    return text;
}

std::vector<std::string> sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The tree below `root` in the form of kLayout.
std::vector<std::string> tree_listing(const std::string& root) {
    std::vector<std::string> lines;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        struct stat st {};
        if (lstat(entry.path().c_str(), &st) != 0) continue;
        std::string line =
            mode_text(st.st_mode) + " " + entry.path().lexically_relative(root).string();
        if (S_ISDIR(st.st_mode)) line += "/";
        if (S_ISLNK(st.st_mode)) line += " -> " + fs::read_symlink(entry.path()).string();
        lines.push_back(line);
    }
    return sorted(lines);
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

std::string failure_text(const Outcome& outcome) {
    return "status " + std::to_string(outcome.status) + "\n" + outcome.out + outcome.err;
}

// Runs `program` the way a shell finds it through PATH (a bare argv[0])
// from a folder of its own, and checks the console and the job.
void expect_converts(const std::string& program, const TempDir& dir) {
    const std::string work = dir.file("work");
    fs::create_directory(work);
    write_file(work + "/in.txt", kInput);
    RunOptions options;
    options.cwd = work;
    options.argv0 = "vantrel";
    const Outcome outcome = run_program(program, {"in.txt", "out.ps"}, options);
    EXPECT_EQ(0, outcome.status);
    EXPECT_BYTES_EQ(console_written("out.ps"), outcome.out);
    EXPECT_EQ("", outcome.err);
    const std::string prolog = read_file(kSourceDir + "/prolog/POSTSCRI.DLD");
    EXPECT_BYTES_EQ(reference_job(prolog, kInput, JobSettings{}), read_file(work + "/out.ps"));
}

std::string gunzipped(const std::string& path) {
    const Outcome outcome = run_program(VANTREL_GZIP, {"-dc", path});
    EXPECT_EQ(0, outcome.status) << path << ": " << outcome.err;
    return outcome.out;
}

void expect_doc_files(const std::string& folder) {
    EXPECT_EQ(read_file(kSourceDir + "/packaging/debian/copyright"),
              read_file(folder + "/copyright"));
    EXPECT_EQ(read_file(kSourceDir + "/packaging/debian/changelog"),
              gunzipped(folder + "/changelog.gz"));
}

// The data files are the ones in the source tree, byte for byte, the
// manual page and the changelog once uncompressed.
void expect_program_files(const std::string& prefix) {
    EXPECT_EQ(read_file(kSourceDir + "/prolog/POSTSCRI.DLD"),
              read_file(prefix + "/lib/vantrel/POSTSCRI.DLD"));
    EXPECT_EQ(read_file(kSourceDir + "/man/vantrel.1"),
              gunzipped(prefix + "/share/man/man1/vantrel.1.gz"));
    expect_doc_files(prefix + "/share/doc/vantrel");
}

void expect_cups_files(const std::string& prefix) {
    EXPECT_EQ(read_file(kSourceDir + "/cups/vantrel.convs"),
              read_file(prefix + "/share/cups/mime/vantrel.convs"));
    expect_doc_files(prefix + "/share/doc/vantrel-cups");
}

// `dpkg-deb -c` lines hold mode, owner, size, date, time and the path;
// the size and the date are left out.
std::vector<std::string> package_listing(const std::string& contents) {
    std::vector<std::string> lines;
    std::istringstream in(contents);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string mode, owner, size, date, time, path;
        fields >> mode >> owner >> size >> date >> time;
        std::getline(fields >> std::ws, path);
        lines.push_back(mode + " " + owner + " " + path);
    }
    return sorted(lines);
}

// A layout as the package lists it: below ./usr/, everything owned by root.
std::vector<std::string> package_layout(const std::vector<std::string>& layout) {
    std::vector<std::string> lines = {"drwxr-xr-x root/root ./usr/"};
    for (const std::string& line : layout) {
        const std::size_t blank = line.find(' ');
        lines.push_back(line.substr(0, blank) + " root/root ./usr/" + line.substr(blank + 1));
    }
    return sorted(lines);
}

std::vector<std::string> merged(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    a = sorted(a);
    a.erase(std::unique(a.begin(), a.end()), a.end());
    return a;
}

class Packaging : public testing::Test {
   protected:
    // A group-writable umask must not leak into the folders laid out.
    void SetUp() override { saved_umask_ = umask(002); }
    void TearDown() override { umask(saved_umask_); }

    // Checks the fields and the files of one package made in pkg/ and
    // unpacks it into root/.
    void check_package(const std::string& name, const std::string& arch,
                       const std::vector<std::string>& layout, const std::string& depends_on) {
        SCOPED_TRACE(name);
        const std::string deb = dir.file("pkg/" + name + "_" VANTREL_VERSION "_" + arch + ".deb");
        ASSERT_TRUE(file_exists(deb)) << deb;
        const Outcome fields =
            run_program(VANTREL_DPKG_DEB, {"-f", deb, "Package", "Version", "Architecture"});
        EXPECT_EQ(
            "Package: " + name + "\nVersion: " VANTREL_VERSION "\nArchitecture: " + arch + "\n",
            fields.out);
        // libc6 is found by dpkg-shlibdeps from the binary; without it the
        // package would install on a system that cannot run it.
        const Outcome depends = run_program(VANTREL_DPKG_DEB, {"-f", deb, "Depends"});
        EXPECT_NE(std::string::npos, depends.out.find(depends_on)) << depends.out;
        EXPECT_NE(std::string::npos, depends.out.find("libc6")) << depends.out;

        const Outcome contents = run_program(VANTREL_DPKG_DEB, {"-c", deb});
        ASSERT_EQ(0, contents.status) << failure_text(contents);
        EXPECT_EQ(package_layout(layout), package_listing(contents.out));
        const Outcome extract = run_program(VANTREL_DPKG_DEB, {"-x", deb, dir.file("root")});
        ASSERT_EQ(0, extract.status) << failure_text(extract);
    }

    TempDir dir;

   private:
    mode_t saved_umask_ = 0;
};

TEST_F(Packaging, InstallLaysOutTheTreeAndTheLinkRunsFromAnywhere) {
    const std::string prefix = dir.file("prefix");
    const Outcome install =
        run_program(VANTREL_CMAKE, {"--install", kBuildDir, "--prefix", prefix});
    ASSERT_EQ(0, install.status) << failure_text(install);

    EXPECT_EQ(merged(kProgramLayout, kCupsLayout), tree_listing(prefix));
    expect_program_files(prefix);
    expect_cups_files(prefix);
    expect_converts(prefix + "/bin/vantrel", dir);
}

// vantrel holds nothing of CUPS; vantrel-cups holds the filter and needs
// vantrel of the same version.
TEST_F(Packaging, DebianPackagesHoldTheirTreesUnderUsrAndTheProgramRuns) {
    ASSERT_TRUE(file_exists(VANTREL_DPKG_DEB)) << "dpkg-deb is needed: " << VANTREL_DPKG_DEB;
    const Outcome pack = run_program(
        VANTREL_CPACK, {"--config", kBuildDir + "/CPackConfig.cmake", "-B", dir.file("pkg")});
    ASSERT_EQ(0, pack.status) << failure_text(pack);
    const Outcome arch = run_program(VANTREL_DPKG, {"--print-architecture"});
    ASSERT_EQ(0, arch.status) << failure_text(arch);

    check_package("vantrel", trimmed(arch.out), kProgramLayout, "libc6");
    check_package("vantrel-cups", trimmed(arch.out), kCupsLayout,
                  "vantrel (= " VANTREL_VERSION ")");
    const std::string root = dir.file("root");
    expect_program_files(root + "/usr");
    expect_cups_files(root + "/usr");
    expect_converts(root + "/usr/bin/vantrel", dir);
}

}  // namespace
