/*
 * Opens both ends of a pseudo-terminal, sets the line discipline through the slave and types by
 * writing to the master.
 */
#include "tests/support/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

Terminal::Terminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    // An early return leaves name_ empty, which makes ok() false; the destructor still closes
    // whatever was opened.
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const char* path = ptsname(master_);
    if (path == nullptr) return;
    slave_ = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ >= 0) name_ = path;
}

Terminal::~Terminal() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
}

void Terminal::configure(bool canonical) const {
    struct termios tio {};
    tcgetattr(slave_, &tio);
    if (canonical) {
        tio.c_lflag |= ICANON;
        tio.c_lflag &= static_cast<tcflag_t>(~ECHO);
        tio.c_iflag &= static_cast<tcflag_t>(~(ICRNL | IGNCR | INLCR));
        // With ICRNL off a CR is not turned into LF, so without this a typed "AB" and CR would
        // wait in the line buffer for an LF.
        tio.c_cc[VEOL] = '\r';
    } else {
        cfmakeraw(&tio);
    }
    tcsetattr(slave_, TCSANOW, &tio);
}

void Terminal::type(std::string_view bytes) const {
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), write(master_, bytes.data(), bytes.size()));
    tcdrain(master_);
    usleep(20000);  // let the line discipline pass the bytes on
}
