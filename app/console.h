#pragma once

#include <string_view>

#include "job/io/platform.h"
#include "job/io/text_mode_writer.h"

// Where the program talks to its user: standard output, or standard error
// when the job itself leaves through standard output (console_stream_for).
class Console {
   public:
    explicit Console(NativeFile file) { writer_.attach(file); }

    // Prints a message at once, each "\n" as CR LF. False once any text
    // of this console failed to reach it.
    bool say(std::string_view message);
    // Prints a message with `name` in place of its "%s".
    bool say(std::string_view format, std::string_view name);

   private:
    TextModeWriter writer_;
};
