/*
 * Makes the title and date of one input from the settings and the file's identity.
 */
#include "app/job_title.h"

#include <ctime>

#include "app/process_platform.h"

namespace {

std::string local_time(std::time_t when) {
    std::tm local{};
    char text[32];
    // strftime gives 0 when the text does not fit; the date is then empty.
    if (!local_time(when, local) || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) == 0)
        return "";
    return text;
}

}  // namespace

JobTitle job_title(const JobSettings& settings, std::string_view input_name, bool standard_input,
                   const FileIdentity& identity) {
    JobTitle title;
    // A title given but empty falls back to the input's name.
    if (settings.title_given && !settings.title.empty())
        title.title = settings.title;
    else
        title.title = standard_input ? "standard input" : std::string(input_name);
    title.date = local_time(identity.regular ? identity.modified : std::time(nullptr));
    return title;
}
