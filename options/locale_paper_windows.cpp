#include <windows.h>

#include "options/locale_paper.h"

// The locale's measurement system: 1 is US Letter, the paper of the US and
// Canada, 9 is A4; the other sizes it may name are no paper for a letter
// of text, and get A4.
std::string locale_paper_name() {
    DWORD paper = 0;
    const int n =
        GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_IPAPERSIZE | LOCALE_RETURN_NUMBER,
                        reinterpret_cast<LPWSTR>(&paper), sizeof paper / sizeof(WCHAR));
    return n > 0 && paper == 1 ? "letter" : "a4";
}
