/*
 * Starts one child process, optionally with its output sent to files, and waits for it to end.
 */
#include "host/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <system_error>

namespace host {

bool run_program(std::vector<std::string> words, const Path& out, const Path& err) {
    // The pointers lead into `words`, which must hold at least the program's name and stay
    // unchanged until the spawn.
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const auto redirect = [&](int descriptor, const Path& path) {
        if (!path.empty()) {
            posix_spawn_file_actions_addopen(&actions, descriptor, path.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0666);
        }
    };
    redirect(STDOUT_FILENO, out);
    redirect(STDERR_FILENO, err);

    pid_t child = 0;
    // The error comes back as the result, not in errno.
    const int error = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        throw std::system_error(error, std::generic_category(), words[0]);
    }
    int status = 0;
    // A child ended by a signal has no exit code, so WIFEXITED is asked first.
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace host
