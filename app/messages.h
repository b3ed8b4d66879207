#pragma once

#include <string_view>

// The console texts, byte for byte; "%s" stands for a file name or, in the
// unknown option's, the argument. Each "\n" leaves as CR LF, like every
// other line the program writes.
namespace messages {

// Shown, with exit status 1, when fewer than two arguments follow the program's name; a lone
// --help gets kHelp instead.
constexpr std::string_view kUsage =
    "\n"
    "\n"
    "Input and output file name required. E.G.: VANTREL IN.TXT OUT.TXT\n"
    "\n"
    "Output file can be any output device or file name.\n"
    "\n"
    "Optional switches (can be used in any order/combination):\n"
    "   /C for compressed print\n"
    "   /L for landscape printing\n"
    "   T=<number between 3 & 10> for tab stop spacing <default is 3>\n"
    "   F=<number between 1 & 3> for font number\n"
    "      1 is Courier, fixed spacing <default font>\n"
    "      2 is Helvetica, proportional spacing\n"
    "      3 is Times, proportional spacing\n"
    "   L=<number between 45 & 78> for page length <default is 63; 45 in landscape>\n"
    "   P=<number between 1.00 & 99.99> for point size <default is 12>\n";

// The answer to --help (and /?): the usage text of a Unix program, in the
// lines of the classic one, with every switch and option and their real
// ranges. Three lines say what is true of Windows there: its users type
// /?, it has no manual page, and the paper comes from PAPERSIZE or the
// user's locale instead of libpaper's settings.
constexpr std::string_view kHelp =
    "\n"
    "Usage: vantrel IN.TXT OUT.PS [switches]\n"
#ifdef _WIN32
    "       vantrel /? | --help | -h | --version\n"
#else
    "       vantrel --help | -h | --version\n"
#endif
    "\n"
    "Turns the text file IN.TXT into a PostScript job in OUT.PS, which can be\n"
    "any output device or file name. - as IN.TXT is standard input, and as\n"
    "OUT.PS standard output; the messages then go to standard error.\n"
    "\n"
    "Optional switches (can be used in any order/combination, after the names):\n"
    "   /C for compressed print\n"
    "   /L for landscape printing\n"
    "   /U for UTF-8 text\n"
    "   /T for tab stops T= columns apart\n"
    "   T=<number between 3 & 10> for tab stop spacing <default is 3; 8 with /T>\n"
    "   F=<number between 1 & 3> for font number\n"
    "      1 is Courier, fixed spacing <default font>\n"
    "      2 is Helvetica, proportional spacing\n"
    "      3 is Times, proportional spacing\n"
    "   L=<number between 10 & 128> for page length <default is 63; 45 in landscape>\n"
    "   P=<number between 1.00 & 99.99> for point size <default is 12>\n"
    "   /D for a structured job: sheets laid out here, one %%Page each\n"
    "   /H for a header on every sheet: title, date, Page k of N <implies /D>\n"
    "   H=<text> for the header's title <implies /H; default is IN.TXT>\n"
    "   M=<A4, Letter, Legal, A3, A5, B5, Executive, Tabloid or WxH points>\n"
#ifdef _WIN32
    "      for the paper <implies /D; default is PAPERSIZE if it is set, else\n"
    "      the paper of the user's locale, Letter or A4>\n"
#else
    "      for the paper <implies /D; default is the system's paper>\n"
#endif
    "   /Z for 0x1A as a character: the text ends only at the end of the file\n"
    "   W=<points> for the width of a Courier column <implies /D>\n"
    "   S=<points> for the line spacing <implies /D; default is the point size>\n"
    "   E=<points, or left,right,top,bottom> for the margins <implies /D; 18>\n"
    "   /R for landscape turned the other way <implies /L>\n"
    "   /O with /L or /R: the spooler turns the sheets, the job does not\n"
    "   C=<number between 1 & 4> for text columns on a sheet <implies /D; 1>\n"
    "   /N for line numbers <implies /D>\n"
    "   N=<number between 1 & 9999> for a number on every N-th line <implies /N>\n"
    "   /B for IN.TXT as a list of inputs, one name a line <implies /D>\n"
    "   /I to leave VANTREL unread\n"
    "\n"
    "VANTREL, when set, holds switches and options read before these, as in\n"
#ifdef _WIN32
    "set VANTREL=/D /U M=A4. Blanks separate them, with no quoting, so an H=\n"
#else
    "VANTREL='/D /U M=A4'. Blanks separate them, with no quoting, so an H=\n"
#endif
    "there holds no blank. A value option typed here wins over the same\n"
    "letter's there; a switch there cannot be undone but by /I.\n"
    "\n"
#ifdef _WIN32
    "--version prints the version. README.TXT beside VANTREL.EXE tells more.\n";
#else
    "--version prints the version. The manual page vantrel(1) tells more.\n";
#endif

constexpr std::string_view kVersion = "vantrel %s\n";
constexpr std::string_view kUnknownOption = "\nUnknown option %s\n";
// The refusals of option values; the first lacks its "be", as it always has.
constexpr std::string_view kBadTab = "\nTab setting must between 3 and 10\n";
constexpr std::string_view kBadFont = "\nFont number must be between 1 and 3\n";
constexpr std::string_view kBadPointSize = "\nPoint size must be between 1.00 and 99.99\n";
constexpr std::string_view kBadPageLength = "\nPage length must be between 10 and 128\n";
constexpr std::string_view kBadColumnWidth = "\nColumn width must be between 1.00 and 99.99\n";
constexpr std::string_view kBadLineSpacing = "\nLine spacing must be between 1.00 and 99.99\n";
constexpr std::string_view kBadMargins =
    "\nMargins must be one or four whole numbers between 18 and 9999\n";
constexpr std::string_view kBadColumns = "\nColumns must be between 1 and 4\n";
constexpr std::string_view kBadNumberEvery = "\nLine number interval must be between 1 and 9999\n";
constexpr std::string_view kUnknownPaper = "\nUnknown paper %s\n";
// The environment's options: an entry that is no option, and the line
// after the refusal of a value that came from there, with the entry.
constexpr std::string_view kUnknownEnvironmentOption = "\nUnknown option in VANTREL: %s\n";
constexpr std::string_view kSetInEnvironment = "Set in VANTREL: %s\n";
// The file that names the system's paper (PAPERCONF, /etc/papersize); its
// size is kMostPaperFileBytes of options/paper_names.h.
constexpr std::string_view kBadPaperFile =
    "\nPaper file %s must be a regular file of at most 65536 bytes\n";
// A structured job's sheet that its layout does not fit on, by paper,
// margins, size or spacing, whichever option led there.
constexpr std::string_view kNoSheetRoom =
    "\nThe margins leave less than an inch of the paper for the text\n";
constexpr std::string_view kNoCharacterRoom =
    "\nA character of this size does not fit between the left and right margins\n";
constexpr std::string_view kNoRowRoom =
    "\nA row of this size does not fit between the top and bottom margins\n";
// Also covers a name that stands for a closed standard input.
constexpr std::string_view kCannotOpenInput = "\nCannot open %s for input.\n";
// Used when the first open fails, when the commit fails, and when the prolog cannot be opened but
// the output could not have been created either.
constexpr std::string_view kCannotOpenOutput = "\nCannot open %s for output.\n";
// Chosen by file identity, not by spelling, and before anything is cut. A character device such as
// /dev/null passes as both.
constexpr std::string_view kOutputIsInput =
    "\nCannot open %s for output.\nOutput must differ from the input file.\n";
// The name filled in is the output's, not the prolog's.
constexpr std::string_view kOutputIsProlog =
    "\nCannot open %s for output.\nOutput must differ from the DLD file.\n";
// Takes the whole path that was tried, which shows the folder searched.
constexpr std::string_view kCannotOpenProlog =
    "\nCannot open %s\nDLD file must be in same directory as VANTREL.EXE\n";
// The "\r" puts the cursor back at column 0 without a new line, so on a terminal kWritten
// overwrites this text: its fixed part, "File Written to ", has 16 characters against the 14 here.
constexpr std::string_view kWriting = "\nWriting Output\r";
// Must not start with "\n", or kWriting's text would stay on the screen. Printed only when the
// output's close succeeded too.
constexpr std::string_view kWritten = "File Written to %s\n";
// The answer to a failed close as well, even if the writer reported the job as written.
constexpr std::string_view kCannotWrite = "\nCannot write to %s.\n";
constexpr std::string_view kCannotRead = "\nCannot read %s.\n";
// Names the input, although it is the temporary file that failed.
constexpr std::string_view kCannotSpool = "\nCannot keep %s in a temporary file.\n";

}  // namespace messages
