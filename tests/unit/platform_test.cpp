// The platform layer through its own interface, on every system: the
// opens the run sequence relies on, bytes there and back, what an open
// file is and which file it is.
#include "job/io/platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/byte_strings.h"
#include "tests/support/temp_dir.h"

namespace {

class Platform : public testing::Test {
   protected:
    std::string path(const char* name) const { return dir_.file(name); }

    TempDir dir_;
};

TEST_F(Platform, OpensTellMissingAndExistingApart) {
    const std::string name = path("f");
    EXPECT_EQ(OpenError::missing, open_file(name.c_str(), OpenMode::read).error);
    EXPECT_EQ(OpenError::missing, open_file(name.c_str(), OpenMode::write_existing).error);
    EXPECT_FALSE(file_exists(name)) << "an open for an existing file created one";

    const Opened made = open_file(name.c_str(), OpenMode::create_new);
    ASSERT_NE(kNoFile, made.file);
    EXPECT_EQ(0, close_file(made.file));
    EXPECT_EQ(OpenError::exists, open_file(name.c_str(), OpenMode::create_new).error);
    EXPECT_TRUE(remove_file(name.c_str()));
    EXPECT_FALSE(file_exists(name));
}

// What is written comes back byte for byte: no CR is added or taken, and
// 0x1A is a byte like any other at this level.
TEST_F(Platform, BytesGoThroughUnchangedAndATruncateStartsOver) {
    const std::string name = path("bytes");
    const std::string bytes = std::string("a\nb\r\nc\x1A\xFF\0d", 10);
    const Opened out = open_file(name.c_str(), OpenMode::write_or_create);
    ASSERT_NE(kNoFile, out.file);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    EXPECT_EQ(static_cast<std::ptrdiff_t>(bytes.size()), write_some(out.file, data, bytes.size()));
    const FileInfo info = file_info(out.file);
    EXPECT_EQ(FileKind::regular, info.kind);
    EXPECT_EQ(bytes.size(), info.size);
    EXPECT_EQ(0, close_file(out.file));
    EXPECT_BYTES_EQ(bytes, read_file(name));

    const Opened in = open_file(name.c_str(), OpenMode::read);
    ASSERT_NE(kNoFile, in.file);
    unsigned char buffer[64];
    EXPECT_EQ(static_cast<std::ptrdiff_t>(bytes.size()), read_some(in.file, buffer, sizeof buffer));
    EXPECT_EQ(0, read_some(in.file, buffer, sizeof buffer));
    EXPECT_EQ(0, close_file(in.file));

    const Opened again = open_file(name.c_str(), OpenMode::write_existing);
    ASSERT_NE(kNoFile, again.file);
    EXPECT_TRUE(truncate_file(again.file));
    EXPECT_EQ(1, write_some(again.file, data, 1));
    EXPECT_EQ(0, close_file(again.file));
    EXPECT_BYTES_EQ("a", read_file(name));
}

// A folder is never read as text: either it does not open for reading
// (Windows), or it opens and says what it is (POSIX).
TEST_F(Platform, FolderIsNoRegularFile) {
    const std::string name = path("folder");
    std::filesystem::create_directory(name);
    const Opened opened = open_file(name.c_str(), OpenMode::read);
    if (opened.file == kNoFile) return;
    EXPECT_EQ(FileKind::directory, file_info(opened.file).kind);
    EXPECT_EQ(0, close_file(opened.file));
}

// Two names of one file, a hard link and another spelling of the path,
// have one identity; another file with the same bytes has its own.
TEST_F(Platform, IdentityFollowsTheFileNotTheName) {
    const std::string name = path("one");
    write_file(name, "x");
    write_file(path("other"), "x");
    std::filesystem::create_hard_link(name, path("link"));
    const Opened opened = open_file(name.c_str(), OpenMode::read);
    ASSERT_NE(kNoFile, opened.file);
    const FileIdentity open_identity = file_info(opened.file).identity;
    EXPECT_TRUE(open_identity.valid);
    EXPECT_FALSE(open_identity.character_device);
    const std::string spelled =
        dir_.path() + "/./../" + std::filesystem::path(dir_.path()).filename().string() + "/one";
    for (const std::string& same : {name, path("link"), spelled})
        EXPECT_TRUE(same_file(open_identity, identity_of_path(same.c_str()))) << same;
    EXPECT_FALSE(same_file(open_identity, identity_of_path(path("other").c_str())));
    EXPECT_FALSE(identity_of_path(path("missing").c_str()).valid);
    EXPECT_EQ(0, close_file(opened.file));
}

// A spool file takes bytes, gives them back from its start, and has no
// name left in the folder once it is closed.
TEST_F(Platform, SpoolFileReadsBackWhatItTook) {
    const NativeFile spool = open_spool_file();
    ASSERT_NE(kNoFile, spool);
    const std::string bytes(70000, 'x');
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::ptrdiff_t n = write_some(spool, data + done, bytes.size() - done);
        ASSERT_GT(n, 0);
        done += static_cast<std::size_t>(n);
    }
    EXPECT_EQ(static_cast<std::int64_t>(bytes.size()), file_offset(spool));
    ASSERT_TRUE(seek_file(spool, 0));
    std::string back(bytes.size() + 1, '\0');
    std::size_t got = 0;
    for (std::ptrdiff_t n = 1; n > 0; got += static_cast<std::size_t>(n))
        n = read_some(spool, reinterpret_cast<unsigned char*>(back.data()) + got,
                      back.size() - got);
    back.resize(got);
    EXPECT_TRUE(back == bytes) << got << " bytes read back";
    EXPECT_EQ(0, close_file(spool));
}

TEST(PlatformProgram, StandardStreamsAreThere) {
    for (const StandardStream stream :
         {StandardStream::input, StandardStream::output, StandardStream::error})
        EXPECT_NE(kNoFile, standard_file(stream)) << static_cast<int>(stream);
}

}  // namespace
