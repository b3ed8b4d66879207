#pragma once

#include <string>
#include <string_view>

// A pseudo-terminal that stands in for the console: the test types on its
// master side, the reader or the program opens `name()`.
class Terminal {
   public:
    Terminal();
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool ok() const { return !name_.empty(); }
    const std::string& name() const { return name_; }
    // Line mode without CR to LF translation (stty -icrnl) gets a CR as an
    // extra end of line, as a typed line end; else the terminal is raw.
    void configure(bool canonical) const;
    // Types `bytes`; the line discipline holds them until they are read.
    void type(std::string_view bytes) const;

   private:
    int master_ = -1;
    int slave_ = -1;  // kept open, so that typed lines wait for a reader
    std::string name_;
};
