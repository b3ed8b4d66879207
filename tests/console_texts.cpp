/*
 * Builds the expected console output; the progress text ends in a bare carriage return, so the
 * success line overwrites it, while failures first move to a new line.
 */
#include "tests/console_texts.h"

namespace {

const char kWriting[] = "\r\nWriting Output\r";

}  // namespace

std::string console_written(const std::string& output) {
    return kWriting + ("File Written to " + output + "\r\n");
}

std::string console_cannot_write(const std::string& output) {
    return kWriting + ("\r\nCannot write to " + output + ".\r\n");
}

std::string console_cannot_read(const std::string& input) {
    return kWriting + ("\r\nCannot read " + input + ".\r\n");
}
