#include "tests/run_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/temp_dir.h"

namespace {

[[noreturn]] void exec_child(const std::string& program, const std::vector<std::string>& args,
                             const RunOptions& options, const std::string& out_path,
                             const std::string& err_path) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(options.cwd.c_str()) != 0)
        _exit(127);
    std::vector<char*> argv;
    std::string argv0 = options.argv0.empty() ? program : options.argv0;
    argv.push_back(argv0.data());
    std::vector<std::string> copies(args);
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

}  // namespace

Outcome run_program(const std::string& program, const std::vector<std::string>& args,
                    const RunOptions& options) {
    TempDir capture;
    const std::string out_path =
        options.stdout_file.empty() ? capture.file("out") : options.stdout_file;
    const std::string err_path = capture.file("err");
    const pid_t pid = fork();
    if (pid == 0) exec_child(program, args, options, out_path, err_path);
    Outcome outcome;
    int wstatus = 0;
    if (pid < 0 || waitpid(pid, &wstatus, 0) != pid) return outcome;
    outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    outcome.out = read_file(out_path);
    outcome.err = read_file(err_path);
    return outcome;
}
