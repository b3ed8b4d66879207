/*
 * Gives each test a randomly named folder of its own, deleted with the object, and reads and
 * writes whole files as raw bytes. A folder that cannot be made and a file that cannot be opened
 * are reported by exceptions.
 */
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

constexpr fs::perms kOwnerOnly = fs::perms::owner_all;

// Seeds anew on every call, so a retry draws an unrelated name; a clash stays possible and is left
// to the caller.
std::string random_name() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string name = "vantrel-test-";
    for (int i = 0; i < 10; ++i) name += kDigits[random() % 36];
    return name;
}

}  // namespace

// Under the system's folder for temporary files (TMPDIR, else /tmp; TEMP
// on Windows), open to its owner alone, like mkdtemp's.
TempDir::TempDir() {
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = base / random_name();
        // False means that a folder of this name is already there, so another name is tried rather
        // than sharing it; other errors throw at once.
        if (!fs::create_directory(candidate)) continue;
        fs::permissions(candidate, kOwnerOnly, fs::perm_options::replace);
        path_ = candidate.string();
        return;
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Tests may leave read-only folders behind; make them removable first.
    for (const auto& entry : fs::recursive_directory_iterator(path_, ignored))
        if (entry.is_directory(ignored))
            fs::permissions(entry.path(), kOwnerOnly, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

void write_file(const std::string& path, std::string_view bytes) {
    // Binary mode keeps CR LF and 0x1A as they are on Windows too.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool file_exists(const std::string& path) {
    std::error_code ignored;
    // Looks at the link itself, so a symbolic link whose target is gone still counts as existing.
    return fs::exists(fs::symlink_status(path, ignored));
}
