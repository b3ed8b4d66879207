// The CUPS filter as CUPS runs it, from an installed layout: the filter in
// lib/cups/filter, the program, its prolog and the filter's option reader
// in lib/vantrel. A filter
// started without one of its standard streams must end, and say why.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/byte_strings.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/worked_examples.h"

namespace {

// Long enough for a run that works, short enough for one that hangs.
constexpr unsigned kHangLimit = 20;

extern "C" char** environ;

// The process `parent` started as `name`, from /proc; none when it has none.
std::optional<pid_t> child_named(pid_t parent, const std::string& name) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid ...
        const std::size_t open = line.find('(');
        const std::size_t close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        const std::string comm = line.substr(open + 1, close - open - 1);
        std::istringstream fields(line.substr(close + 1));
        char state = 0;
        pid_t ppid = 0;
        if (!(fields >> state >> ppid)) continue;
        if (ppid == parent && comm == name && state != 'Z') return std::stoi(line.substr(0, open));
    }
    return std::nullopt;
}

// Whether `pid` still runs: a zombie that nobody reaps has ended.
bool running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

template <typename Test>
bool within(std::chrono::seconds limit, Test test) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!test()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class Filter : public testing::Test {
   protected:
    void SetUp() override {
        std::filesystem::create_directories(root_.file("lib/cups/filter"));
        std::filesystem::create_directories(root_.file("lib/vantrel"));
        std::filesystem::copy_file(VANTREL_FILTER, filter());
        std::filesystem::copy_file(VANTREL_BINARY, root_.file("lib/vantrel/vantrel"));
        std::filesystem::copy_file(VANTREL_SWITCHES,
                                   root_.file("lib/vantrel/vantrel-cups-switches"));
        write_file(root_.file("lib/vantrel/POSTSCRI.DLD"), examples::kTinyProlog);
        write_file(root_.file("in.txt"), examples::kFirstInput);
    }

    std::string filter() const { return root_.file("lib/cups/filter/vantreltops"); }
    // job-id user title copies options [file]
    Outcome run(std::vector<std::string> args, const std::vector<int>& closed) const {
        args.insert(args.begin(), {"1", "user", "title", "1", ""});
        RunOptions options;
        options.closed_fds = closed;
        options.time_limit = kHangLimit;
        return run_program(filter(), args, options);
    }

    TempDir root_;
};

// `vantreltops 1 u t 1 '' <&-` once read vantrel's own messages back as
// the text and never ended.
TEST_F(Filter, ClosedStreamThatItNeedsEndsTheJob) {
    const std::pair<int, std::string> cases[] = {
        {0, "ERROR: vantrel filter: no text: standard input is closed\n"},
        {1, "ERROR: vantrel filter: no place for the job: standard output is closed\n"},
    };
    for (const auto& [fd, message] : cases) {
        SCOPED_TRACE(fd);
        const Outcome outcome = run({}, {fd});
        EXPECT_EQ(1, outcome.status);
        EXPECT_BYTES_EQ(message, outcome.err);
        EXPECT_EQ("", outcome.out);
    }
}

// With the text in a named file, standard input is not needed.
TEST_F(Filter, NamedFileNeedsNoStandardInput) {
    const Outcome open = run({root_.file("in.txt")}, {});
    const Outcome closed = run({root_.file("in.txt")}, {0});
    EXPECT_EQ(0, open.status);
    EXPECT_EQ(0, closed.status);
    EXPECT_NE("", open.out);
    EXPECT_BYTES_EQ(open.out, closed.out);
    EXPECT_BYTES_EQ(open.err, closed.err);
}

// The defaults a user keeps in VANTREL are not the queue's: with a bad
// entry or with layout options there, the job is the one without them.
TEST_F(Filter, RunsVantrelWithoutTheEnvironmentsDefaults) {
    unsetenv("VANTREL");
    const Outcome plain = run({root_.file("in.txt")}, {});
    ASSERT_EQ(0, plain.status) << plain.err;
    for (const char* variable : {"/Q", "/D /H M=A5 C=2 /N T=8 /C"}) {
        SCOPED_TRACE(variable);
        setenv("VANTREL", variable, 1);
        const Outcome outcome = run({root_.file("in.txt")}, {});
        EXPECT_EQ(0, outcome.status);
        EXPECT_BYTES_EQ(plain.out, outcome.out);
        EXPECT_BYTES_EQ(plain.err, outcome.err);
    }
    unsetenv("VANTREL");
}

// CUPS cancels a job with SIGTERM to the filter. vantrel, still reading
// a text that CUPS has not finished handing over, once went on running
// after the filter was gone.
TEST_F(Filter, CancelEndsVantrelToo) {
    int text[2];
    ASSERT_EQ(0, pipe2(text, O_CLOEXEC));
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(null, 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, text[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, null, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, null, STDERR_FILENO);
    const std::string program = filter();
    std::vector<std::string> args = {"vantreltops", "1", "user", "title", "1", ""};
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    ASSERT_EQ(0, posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ));
    posix_spawn_file_actions_destroy(&actions);
    close(text[0]);
    close(null);
    ASSERT_EQ(6, write(text[1], "lines\n", 6));

    std::optional<pid_t> vantrel;
    EXPECT_TRUE(within(std::chrono::seconds(kHangLimit), [&] {
        return (vantrel = child_named(pid, "vantrel")).has_value();
    })) << "vantrel did not start";
    ASSERT_EQ(0, kill(pid, SIGTERM));
    int status = 0;
    EXPECT_TRUE(within(std::chrono::seconds(kHangLimit), [&] {
        return waitpid(pid, &status, WNOHANG) == pid;
    })) << "the filter did not end";
    // A filter that ends by the signal is what CUPS logs as the normal end
    // of a cancelled job.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    if (vantrel) {
        EXPECT_TRUE(within(std::chrono::seconds(kHangLimit), [&] { return !running(*vantrel); }))
            << "vantrel still runs after the filter was cancelled";
        if (running(*vantrel)) (void)kill(*vantrel, SIGKILL);
    }
    close(text[1]);
    if (waitpid(pid, &status, WNOHANG) == 0) {
        (void)kill(pid, SIGKILL);
        (void)waitpid(pid, &status, 0);
    }
}

}  // namespace
