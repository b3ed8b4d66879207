/*
 * Builds the job expected for a prolog, an input and settings, byte by byte in memory. Both files
 * pass through text_mode_read, so the job is assembled with bare LF line ends, and crlf widens
 * them once at the end. The closing 0x04 is added after that step.
 */
#include "tests/reference_job.h"

#include <vector>

std::string text_mode_read(std::string_view file) {
    std::string text;
    for (std::size_t i = 0; i < file.size(); ++i) {
        const char c = file[i];
        if (c == '\x1A') break;
        // Only a CR right before an LF is dropped; a lone CR, or one that ends the file, stays.
        if (c == '\r' && i + 1 < file.size() && file[i + 1] == '\n') continue;
        text += c;
    }
    return text;
}

std::string crlf(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

namespace {

std::string point_size_lines(float point_size) {
    // A float has 24 significant bits, so its value times 100 is exact in
    // a double and the halfway test below is exact too.
    const double hundredths = static_cast<double>(point_size) * 100.0;
    auto whole = static_cast<long long>(hundredths);
    // Halves round up: 10.125 gives 1012.5 hundredths, then 1013, printed as "10.13".
    if (hundredths - static_cast<double>(whole) >= 0.5) ++whole;
    std::string number = std::to_string(whole / 100) + "." +
                         static_cast<char>('0' + whole % 100 / 10) +
                         static_cast<char>('0' + whole % 10);
    while (number.size() < 5) number.insert(number.begin(), ' ');
    return "/CurPoint " + number + " def\nNewFont\n";
}

}  // namespace

std::string reference_job(std::string_view prolog_file, std::string_view input_file,
                          const JobSettings& settings) {
    std::string job = text_mode_read(prolog_file);
    job += "/tlxoff 18 def \nInit\n";
    if (settings.landscape) job += "LAND\n";
    job += settings.compressed ? "Cmp+\n" : "Norm\n";
    job += std::to_string(settings.font_number) + "FONT\n";
    if (settings.point_size != 0.0f) job += point_size_lines(settings.point_size);

    // Each string is collected whole, then cut into pieces of at most
    // 65,535 characters, never inside one byte's text.
    std::vector<std::string> pieces;  // the text of each input byte
    int lines = 0;
    auto show_line = [&] {
        std::size_t chars = 0;
        job += '(';
        for (const std::string& piece : pieces) {
            // An escape such as \( is two bytes of the job but one character of the string, so it
            // counts as one towards the limit.
            const std::size_t n = piece[0] == '\\' ? 1 : piece.size();
            if (chars + n > 65535) {
                job += ")show\n(";
                chars = 0;
            }
            job += piece;
            chars += n;
        }
        job += ")show\n";
        pieces.clear();
    };
    for (const char ch : text_mode_read(input_file)) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\f') {
            show_line();
            job += "FF \n";
            lines = 0;
        } else if (c == '\n') {
            show_line();
            // On a full page the FF takes the place of the CRLF, never both.
            if (++lines == settings.page_length) {
                job += "FF \n";
                lines = 0;
            } else {
                job += "CRLF\n";
            }
        } else if (c == '\t') {
            pieces.push_back(settings.tab_fill);
        } else if (c == '\\' || c == '(' || c == ')') {
            pieces.push_back(std::string{'\\', static_cast<char>(c)});
        } else {
            pieces.push_back(std::string(1, c >= 0x20 && c <= 0x7F ? static_cast<char>(c) : '*'));
        }
    }
    // Shows the text after the last LF; when there is none, this is an empty "()show" before the
    // final FF.
    show_line();
    job += "FF \n";
    return crlf(job) + '\x04';
}
