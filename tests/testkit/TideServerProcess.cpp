/*
 * Starts the tideserver executable with its stdout on a pipe, reads the first line to learn the
 * port it chose, and stops it with SIGTERM. A pid of 0 means that no child is held.
 */
#include "testkit/TideServerProcess.h"

#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tideshell::testkit {

TideServerProcess::TideServerProcess(const std::vector<std::string>& arguments) {
    const std::string path = std::string(TIDESHELL_BINARY_ROOT) + "/tools/tideserver/tideserver";
    std::vector<std::string> words = {path, "--port", "0"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const int spawned = posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end before reading. Otherwise a child that dies without
    // printing would leave fgets waiting for an end of file that never comes.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        throw std::runtime_error("cannot start " + path);
    }
    FILE* out = fdopen(fds[0], "r");
    char line[256] = {};
    const bool listening = std::fgets(line, sizeof line, out) &&
                           std::sscanf(line, "tideserver listening on 127.0.0.1:%d", &port_) == 1;
    std::fclose(out);
    if (!listening) {
        // The destructor does not run when a constructor throws, so the child has to be stopped
        // and reaped here.
        Stop();
        throw std::runtime_error("tideserver did not start: " + std::string(line));
    }
}

TideServerProcess::~TideServerProcess() { Stop(); }

int TideServerProcess::Stop() {
    // Makes a second call harmless, such as the destructor's after an explicit Stop.
    if (pid_ == 0) return 0;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = 0;
    return status;
}

}  // namespace tideshell::testkit
