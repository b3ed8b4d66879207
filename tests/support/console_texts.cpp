/*
 * Builds the exact bytes expected on the console, one function for each message, so that a test
 * can compare the whole output. The functions keep no state: each returns a new string, with any
 * file name, option or entry put in as given. Outcomes of a started job begin with the shared
 * progress line, while refusals stand without it. Some texts are built from others, so a change to
 * one function can change what another returns.
 */
#include "tests/support/console_texts.h"

namespace {

// Ends in CR without LF, so on a terminal the cursor goes back to the first column and the next
// text is written over this line. "File Written to " has 16 characters and covers the 14 of
// "Writing Output".
const char kWriting[] = "\r\nWriting Output\r";

}  // namespace

std::string console_written(const std::string& output) {
    // The parentheses make a std::string first; two character arrays cannot be added. For OUT.PS
    // the result is the progress line, its lone CR, then "File Written to OUT.PS" and CR LF.
    return kWriting + ("File Written to " + output + "\r\n");
}

// Here CR LF follows the progress line's own CR, so the bytes between them are CR CR LF and the
// progress line stays visible above the error.
std::string console_cannot_write(const std::string& output) {
    return kWriting + ("\r\nCannot write to " + output + ".\r\n");
}

std::string console_cannot_read(const std::string& input) {
    return kWriting + ("\r\nCannot read " + input + ".\r\n");
}

// The range given here for L= is 45 to 78, while console_help and console_bad_page_length give 10
// to 128. The texts are separate literals, so an edit to one does not reach the others.
std::string console_usage() {
    return "\r\n\r\nInput and output file name required. E.G.: VANTREL IN.TXT OUT.TXT\r\n\r\n"
           "Output file can be any output device or file name.\r\n\r\n"
           "Optional switches (can be used in any order/combination):\r\n"
           "   /C for compressed print\r\n"
           "   /L for landscape printing\r\n"
           "   T=<number between 3 & 10> for tab stop spacing <default is 3>\r\n"
           "   F=<number between 1 & 3> for font number\r\n"
           "      1 is Courier, fixed spacing <default font>\r\n"
           "      2 is Helvetica, proportional spacing\r\n"
           "      3 is Times, proportional spacing\r\n"
           "   L=<number between 45 & 78> for page length <default is 63; 45 in landscape>\r\n"
           "   P=<number between 1.00 & 99.99> for point size <default is 12>\r\n";
}

std::string console_help() {
    // The text never passes through a printf format, so %%Page stands for two percent signs in the
    // output.
    return "\r\n"
           "Usage: vantrel IN.TXT OUT.PS [switches]\r\n"
           "       vantrel --help | -h | --version\r\n"
           "\r\n"
           "Turns the text file IN.TXT into a PostScript job in OUT.PS, which can be\r\n"
           "any output device or file name. - as IN.TXT is standard input, and as\r\n"
           "OUT.PS standard output; the messages then go to standard error.\r\n"
           "\r\n"
           "Optional switches (can be used in any order/combination, after the names):\r\n"
           "   /C for compressed print\r\n"
           "   /L for landscape printing\r\n"
           "   /U for UTF-8 text\r\n"
           "   /T for tab stops T= columns apart\r\n"
           "   T=<number between 3 & 10> for tab stop spacing <default is 3; 8 with /T>\r\n"
           "   F=<number between 1 & 3> for font number\r\n"
           "      1 is Courier, fixed spacing <default font>\r\n"
           "      2 is Helvetica, proportional spacing\r\n"
           "      3 is Times, proportional spacing\r\n"
           "   L=<number between 10 & 128> for page length <default is 63; 45 in landscape>\r\n"
           "   P=<number between 1.00 & 99.99> for point size <default is 12>\r\n"
           "   /D for a structured job: sheets laid out here, one %%Page each\r\n"
           "   /H for a header on every sheet: title, date, Page k of N <implies /D>\r\n"
           "   H=<text> for the header's title <implies /H; default is IN.TXT>\r\n"
           "   M=<A4, Letter, Legal, A3, A5, B5, Executive, Tabloid or WxH points>\r\n"
           "      for the paper <implies /D; default is the system's paper>\r\n"
           "   /Z for 0x1A as a character: the text ends only at the end of the file\r\n"
           "   W=<points> for the width of a Courier column <implies /D>\r\n"
           "   S=<points> for the line spacing <implies /D; default is the point size>\r\n"
           "   E=<points, or left,right,top,bottom> for the margins <implies /D; 18>\r\n"
           "   /R for landscape turned the other way <implies /L>\r\n"
           "   /O with /L or /R: the spooler turns the sheets, the job does not\r\n"
           "   C=<number between 1 & 4> for text columns on a sheet <implies /D; 1>\r\n"
           "   /N for line numbers <implies /D>\r\n"
           "   N=<number between 1 & 9999> for a number on every N-th line <implies /N>\r\n"
           "   /B for IN.TXT as a list of inputs, one name a line <implies /D>\r\n"
           "   /I to leave VANTREL unread\r\n"
           "\r\n"
           "VANTREL, when set, holds switches and options read before these, as in\r\n"
           "VANTREL='/D /U M=A4'. Blanks separate them, with no quoting, so an H=\r\n"
           "there holds no blank. A value option typed here wins over the same\r\n"
           "letter's there; a switch there cannot be undone but by /I.\r\n"
           "\r\n"
           "--version prints the version. The manual page vantrel(1) tells more.\r\n";
}

std::string console_version() {
    // Starting from a std::string lets the macro's text be appended. Unlike the refusals, this
    // answer has no blank line in front.
    return std::string("vantrel ") + VANTREL_VERSION + "\r\n";
}

std::string console_unknown_option(const std::string& arg) {
    return "\r\nUnknown option " + arg + "\r\n";
}

// The tab message lacks its "be", as the MS-DOS program printed it.
std::string console_bad_tab() {
    return "\r\nTab setting must between 3 and 10\r\n";
}

std::string console_bad_font() {
    return "\r\nFont number must be between 1 and 3\r\n";
}

std::string console_bad_point_size() {
    return "\r\nPoint size must be between 1.00 and 99.99\r\n";
}

// The bounds agree with the L= line of console_help, not with that of console_usage.
std::string console_bad_page_length() {
    return "\r\nPage length must be between 10 and 128\r\n";
}

std::string console_bad_column_width() {
    return "\r\nColumn width must be between 1.00 and 99.99\r\n";
}

std::string console_bad_line_spacing() {
    return "\r\nLine spacing must be between 1.00 and 99.99\r\n";
}

// The lower bound, 18, is also the default that console_help gives for E=.
std::string console_bad_margins() {
    return "\r\nMargins must be one or four whole numbers between 18 and 9999\r\n";
}

std::string console_bad_columns() {
    return "\r\nColumns must be between 1 and 4\r\n";
}

std::string console_bad_number_every() {
    return "\r\nLine number interval must be between 1 and 9999\r\n";
}

std::string console_unknown_paper(const std::string& name) {
    return "\r\nUnknown paper " + name + "\r\n";
}

std::string console_unknown_environment_option(const std::string& entry) {
    return "\r\nUnknown option in VANTREL: " + entry + "\r\n";
}

// Has no CR LF in front, because it follows a refusal that has already ended its line: after
// console_bad_tab() it comes directly on the next line.
std::string console_set_in_environment(const std::string& entry) {
    return "Set in VANTREL: " + entry + "\r\n";
}

std::string console_cannot_open_input(const std::string& input) {
    return "\r\nCannot open " + input + " for input.\r\n";
}

// Also the first line of the two refusals below, which add the reason as a second line; a change
// here changes all three.
std::string console_cannot_open_output(const std::string& output) {
    return "\r\nCannot open " + output + " for output.\r\n";
}

std::string console_output_is_input(const std::string& output) {
    return console_cannot_open_output(output) + "Output must differ from the input file.\r\n";
}

std::string console_output_is_prolog(const std::string& output) {
    return console_cannot_open_output(output) + "Output must differ from the DLD file.\r\n";
}

// Only the first line depends on `path`; the second names VANTREL.EXE whatever the program file is
// called.
std::string console_cannot_open_prolog(const std::string& path) {
    return "\r\nCannot open " + path + "\r\nDLD file must be in same directory as VANTREL.EXE\r\n";
}
