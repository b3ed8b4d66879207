#pragma once

#include <vector>

#include "job/io/text_mode_reader.h"
#include "job/io/text_mode_writer.h"

// The streams a run has opened, so that all of them close in one call.
// The console is never in it.
class StreamTable {
   public:
    void add(TextModeReader& reader) { readers_.push_back(&reader); }
    void add(TextModeWriter& writer) { writers_.push_back(&writer); }

    // Closes every stream, a writer after flushing it. False when a writer
    // failed at any time: its data did not all reach the file.
    bool close_all();

   private:
    std::vector<TextModeReader*> readers_;
    std::vector<TextModeWriter*> writers_;
};
