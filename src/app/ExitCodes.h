#pragma once
// The executable's exit codes (documented in the README and --help).
namespace tideshell::app {

enum ExitCode : int {
    kExitNormal = 0,       // the application quit normally (the scripts or the player)
    kExitInternal = 1,     // an unexpected failure inside the shell
    kExitUsage = 2,        // a bad command line
    kExitBootFailed = 3,   // the boot ended without reaching the lobby (Exit chosen, version too old)
    kExitRunLimit = 4,     // --max-seconds or --max-frames was reached
    kExitInterrupted = 130 // SIGINT or SIGTERM
};

}  // namespace tideshell::app
