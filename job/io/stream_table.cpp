/*
 * Closes the added streams, writers first, then forgets them.
 */
#include "job/io/stream_table.h"

bool StreamTable::close_all() {
    bool written = true;
    // close() stands before &&, so an earlier failure skips no writer.
    for (TextModeWriter* writer : writers_) written = writer->close() && written;
    for (TextModeReader* reader : readers_) reader->close();
    readers_.clear();
    writers_.clear();
    return written;
}
