/*
 * Copies text span by span, passing a CR LF on as the LF alone, which the writer expands again. A
 * CR that ends a span waits in `held_cr` until the next span's first byte, or finish_copy, settles
 * it.
 */
#include "job/body/line_ends.h"

#include <cstring>
#include <string_view>

namespace {

void write(TextModeWriter& output, const unsigned char* from, const unsigned char* to) {
    output.write_text({reinterpret_cast<const char*>(from), static_cast<std::size_t>(to - from)});
}

}  // namespace

void copy_text(TextCopy& copy, TextModeWriter& output, std::span<const unsigned char> bytes) {
    if (bytes.empty()) return;
    const unsigned char* at = bytes.data();
    const unsigned char* end = at + bytes.size();
    if (copy.held_cr && *at != '\n') output.write_text("\r");
    copy.held_cr = end[-1] == '\r';
    // The span "a\r" writes "a" and holds the CR; a next span "\nb" drops it, while "b" gets it
    // written first.
    if (copy.held_cr) --end;
    while (const void* found = std::memchr(at, '\r', static_cast<std::size_t>(end - at))) {
        const auto* cr = static_cast<const unsigned char*>(found);
        const bool pair = cr + 1 != end && cr[1] == '\n';
        write(output, at, pair ? cr : cr + 1);  // the writer gives the LF its CR
        at = cr + 1;
    }
    write(output, at, end);
}

void finish_copy(TextCopy& copy, TextModeWriter& output) {
    if (copy.held_cr) output.write_text("\r");
    copy.held_cr = false;
}
