#include "app/output_target.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

bool open_output(OutputTarget& target, const char* name, const StandardStreams& standard) {
    target.name = name;
    target.missing = target.standard = false;
    if (names_closed_stream(name, STDOUT_FILENO, standard)) return false;
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        if (standard_fd_named(name, fd) < 0) continue;
        target.writer.attach(fd, kBlockSizeByKind);
        target.standard = true;
        return true;
    }
    if (target.writer.open_existing(name)) return true;
    target.missing = errno == ENOENT;
    return target.missing;
}

FileIdentity output_identity(const OutputTarget& target) {
    return target.writer.identity();
}

// O_EXCL makes sure that the file removed is the one made here.
bool output_can_be_created(const OutputTarget& target) {
    if (!target.missing) return true;
    const int fd = open(target.name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return errno == EEXIST;
    close(fd);
    unlink(target.name);
    return true;
}

bool commit_output(OutputTarget& target) {
    if (target.missing) return target.writer.open(target.name);
    if (target.standard) return true;
    return target.writer.truncate();
}
