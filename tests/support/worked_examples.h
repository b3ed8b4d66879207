#pragma once

#include <string>

// Golden bytes shared by the job writer's tests and the program's: a tiny
// prolog, the setup lines of the default settings, and the first worked
// example, a line with parentheses and one with a tab and a backslash.
namespace examples {

inline const std::string kTinyProlog = "%!\r\n";
inline const std::string kDefaultSetup = "/tlxoff 18 def \r\nInit\r\nNorm\r\n1FONT\r\n";
inline const std::string kFirstInput = "AB(C)\r\n\tx\\y\r\n";
inline const std::string kFirstBody =
    "(AB\\(C\\))show\r\nCRLF\r\n(   x\\\\y)show\r\nCRLF\r\n()show\r\nFF \r\n\x04";

// The first input after the tiny prolog, with the default settings.
inline const std::string kFirstJob = kTinyProlog + kDefaultSetup + kFirstBody;

// The first input after the tiny prolog with /L /C F=2 P=9.5 T=4.
inline const std::string kOptionsJob =
    kTinyProlog +
    "/tlxoff 18 def \r\nInit\r\nLAND\r\nCmp+\r\n2FONT\r\n"
    "/CurPoint  9.50 def\r\nNewFont\r\n"
    "(AB\\(C\\))show\r\nCRLF\r\n(    x\\\\y)show\r\nCRLF\r\n()show\r\nFF \r\n\x04";

}  // namespace examples
