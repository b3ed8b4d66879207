#include "app/input_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/byte_strings.h"
#include "tests/support/temp_dir.h"

namespace {

// The names of a list, read in blocks of `block_size`, so that a line end
// split between two reads is found too.
std::vector<std::string> names_of(const std::string& list, std::size_t block_size) {
    TempDir dir;
    write_file(dir.file("list"), list);
    TextModeReader reader;
    EXPECT_TRUE(reader.open(dir.file("list").c_str(), block_size));
    std::vector<std::string> names;
    EXPECT_TRUE(read_input_list(reader, names));
    return names;
}

TEST(ReadInputList, OneNameALine) {
    using Names = std::vector<std::string>;
    const struct {
        std::string list;
        Names names;
    } cases[] = {
        {"", {}},
        {"a.c", {"a.c"}},
        {"a.c\nb.c\n", {"a.c", "b.c"}},
        {"a.c\r\nb.c\r\n", {"a.c", "b.c"}},
        {"a.c\r\nb.c", {"a.c", "b.c"}},
        // Empty and blank lines are skipped; a name keeps its blanks.
        {"\n\r\n \t\n  \r\na.c\n", {"a.c"}},
        {"my notes.txt\n a.c \n", {"my notes.txt", " a.c "}},
        // Only the CR of a CR LF goes; a lone CR belongs to the name.
        {"a\rb\nc\r\r\n", {"a\rb", "c\r"}},
        // 0x1A ends a DOS text, and the list with it.
        {"a.c\n\x1a"
         "b.c\n",
         {"a.c"}},
    };
    for (const auto& c : cases) {
        for (const std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{4096}}) {
            SCOPED_TRACE(escape_bytes(c.list) + " in blocks of " + std::to_string(block));
            EXPECT_EQ(c.names, names_of(c.list, block));
        }
    }
}

}  // namespace
