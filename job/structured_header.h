#pragma once

#include <string>
#include <string_view>

#include "job/text/character_rule.h"

// The texts of a structured job outside its rows: the header's strings and
// the DSC comments' text.

// The header's string for `text` (the title or the date): its characters
// by the body's rules for UTF-8 text, in the font sets, a line end one more
// "*", and no more than a header line could show. Where a character needs
// another set than the family's own font, the string is an array of each
// set's number and a string in that set, "[0 (...) 2 (...)]", which the
// prolog's HP shows piece by piece. `special_bits` finds the bytes that
// need the rules (job/body/kernels.h).
std::string header_string(std::string_view text, SpecialBits special_bits);

// A DSC comment's text for `text`: printable ASCII as itself and every
// other character, a UTF-8 sequence as one, as "?", in 200 characters at
// most, so that the comment stays within a line of 255.
std::string comment_text(std::string_view text);
