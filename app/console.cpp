/*
 * Sends each message through one writer and flushes at once, so the caller learns straight away
 * whether it got out.
 */
#include "app/console.h"

bool Console::say(std::string_view message) {
    writer_.write_text(message);
    return writer_.flush();
}

bool Console::say(std::string_view format, std::string_view name) {
    const std::size_t at = format.find("%s");
    // Without a "%s" the name is left out.
    if (at == std::string_view::npos) return say(format);
    writer_.write_text(format.substr(0, at));
    writer_.write_text(name);
    return say(format.substr(at + 2));
}
