#pragma once

#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

// The built program in a folder of its own, bin/, where its prolog goes
// beside it, and a working folder, work/, from which it runs.
class ProgramFolder {
   public:
    ProgramFolder();

    const TempDir& dir() const { return dir_; }
    std::string program() const { return dir_.file("bin/vantrel"); }
    std::string prolog() const { return dir_.file("bin/POSTSCRI.DLD"); }
    std::string work(const std::string& name) const { return dir_.file("work/" + name); }

    // Runs the program from work/.
    Outcome run(const std::vector<std::string>& args, RunOptions options = {}) const;

   private:
    TempDir dir_;
};
