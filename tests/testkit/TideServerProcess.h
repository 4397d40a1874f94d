#pragma once
// The tideserver executable of this build as a child process on a free
// loopback port (tests and benchmarks that want it outside their process).
// Stopped with SIGTERM when the object goes.
#include <string>
#include <sys/types.h>
#include <vector>

namespace tideshell::testkit {

class TideServerProcess {
public:
    // Starts build/tools/tideserver/tideserver --port 0 with the extra
    // arguments and waits for its "listening" line; raises when it fails.
    explicit TideServerProcess(const std::vector<std::string>& arguments = {});
    ~TideServerProcess();
    TideServerProcess(const TideServerProcess&) = delete;
    TideServerProcess& operator=(const TideServerProcess&) = delete;

    int Port() const { return port_; }
    // Sends SIGTERM and returns the exit status (as waitpid gives it).
    int Stop();

private:
    pid_t pid_ = 0;
    int port_ = 0;
};

}  // namespace tideshell::testkit
