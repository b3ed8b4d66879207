#include "app/console.h"

#include <unistd.h>

#include "job/io/platform.h"

void Console::say(std::string_view message) {
    writer_.write_text(message);
    writer_.flush();
}

void Console::say(std::string_view format, std::string_view name) {
    const std::size_t at = format.find("%s");
    if (at == std::string_view::npos) {
        say(format);
        return;
    }
    writer_.write_text(format.substr(0, at));
    writer_.write_text(name);
    say(format.substr(at + 2));
}

int console_fd_for(const char* output_name) {
    if (output_name == nullptr) return STDOUT_FILENO;
    const bool job_on_stdout =
        same_file(identity_of_path(output_name), identity_of_fd(STDOUT_FILENO));
    return job_on_stdout ? STDERR_FILENO : STDOUT_FILENO;
}
