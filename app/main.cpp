/*
 * Readies the process, then returns what run_sequence makes of the arguments.
 */
#include <string>
#include <vector>

#include "app/process_platform.h"
#include "app/run_sequence.h"

int main(int argc, char** argv) {
    prepare_process();
    const std::vector<std::string> args = program_arguments(argc, argv);
    std::vector<const char*> pointers;
    pointers.reserve(args.size());
    // The pointers borrow from args, which must stay unchanged meanwhile.
    for (const std::string& arg : args) pointers.push_back(arg.c_str());
    return run_sequence(ArgumentList(pointers));
}
