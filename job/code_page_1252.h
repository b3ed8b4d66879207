#pragma once

// The byte of Windows code page 1252 that prints `code_point`, or the
// ASCII byte of its plain look-alike (a hyphen or a blank); 0 when it has
// neither. Controls (below 0x20, 0x7F to 0x9F) have none.
unsigned char code_page_1252_byte(char32_t code_point);
