// tideserver: runs the reference game server as a process until SIGINT or SIGTERM.
#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <exception>
#include <map>
#include <pthread.h>

#include "TideServer.h"

// Command-line values go into one TideServerOptions, which the server takes at construction. After
// Start the server works on its own I/O thread, and this thread only waits for a signal and then
// calls Stop. A failed Start exits with 1 before anything is printed on standard output.
int main(int argc, char** argv) {
    tideshell::TideServerOptions options;
    CLI::App app{"tideserver: reference game server for loopback tests and the demo"};
    app.add_option("--host", options.host, "address to listen on")->capture_default_str();
    app.add_option("--port", options.port, "port to listen on (0: any free port, printed at start)")
        ->capture_default_str();
    bool plain = false;
    app.add_flag("--plain", plain, "never encipher answers, even to clients that encipher");
    app.add_option("--drop-after", options.dropAfterFrames,
                   "close a logged-in connection after N protocol messages from it (0: never)");
    app.add_option("--drop-random", options.dropProbability,
                   "close a logged-in connection after each of its messages with this probability")
        ->check(CLI::Range(0.0, 1.0));
    app.add_option("--seed", options.seed, "seed of random drops, session ids and keys")->capture_default_str();
    app.add_option("--delay-ms", options.answerDelayMs, "delay every answer by this many milliseconds");
    int refuse = 0;
    app.add_option("--refuse-reconnect", refuse, "refuse every reconnect with this error code (1-127)")
        ->check(CLI::Range(1, 127));
    app.add_option("--notify-every", options.notifyIntervalMs,
                   "send a TickNtf to every connected logged-in session at this period in milliseconds");
    app.add_flag("--verbose", options.verbose, "log connection events to standard error");
    CLI11_PARSE(app, argc, argv);
    options.cipher = !plain;
    // The range check starts at 1, so 0 can only mean the option was not given and the mode stays
    // Normal. With 5, every reconnect is answered with errcode 5.
    if (refuse > 0) {
        options.reconnectMode = tideshell::ReconnectAnswerMode::Refuse;
        options.reconnectValue = refuse;
    }

    // Signals are taken by sigwait below; block them before any thread starts.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // New threads inherit this mask, so neither signal can end the process through the server
    // thread. One that arrives during Start stays pending until sigwait takes it.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    tideshell::TideServer server(options);
    try {
        server.Start();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tideserver: cannot listen on %s:%d: %s\n", options.host.c_str(), options.port, e.what());
        return 1;
    }
    // The port comes from the server because options.port is still 0 when any free port was asked
    // for.
    std::printf("tideserver listening on %s:%d\n", options.host.c_str(), server.Port());
    // Output to a pipe is buffered in full, so without the flush a parent process could not read
    // the port while the server runs.
    std::fflush(stdout);
    int received = 0;
    sigwait(&signals, &received);
    server.Stop();
    return 0;
}
