#pragma once

#include <string_view>

#include "job/io/text_mode_writer.h"

// Where the program talks to its user: standard output, or standard error
// when the job itself leaves through standard output.
class Console {
   public:
    explicit Console(int fd) { writer_.attach(fd); }

    // Prints a message at once, each "\n" as CR LF.
    void say(std::string_view message);
    // Prints a message with `name` in place of its "%s".
    void say(std::string_view format, std::string_view name);

   private:
    TextModeWriter writer_;
};

// The descriptor for console messages when the job goes to `output_name`.
int console_fd_for(const char* output_name);
