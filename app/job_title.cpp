#include "app/job_title.h"

#include <ctime>

#include "app/process_platform.h"

namespace {

std::string local_time(std::time_t when) {
    std::tm local{};
    char text[32];
    if (!local_time(when, local) || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) == 0)
        return "";
    return text;
}

}  // namespace

JobTitle job_title(const JobSettings& settings, const char* input_name, bool standard_input,
                   const TextModeReader& input) {
    JobTitle title;
    if (settings.title_given && !settings.title.empty())
        title.title = settings.title;
    else
        title.title = standard_input ? "standard input" : input_name;
    const FileIdentity identity = input.identity();
    title.date = local_time(identity.regular ? identity.modified : std::time(nullptr));
    return title;
}
