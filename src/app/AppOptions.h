#pragma once
// The executable's command line.
#include <optional>
#include <string>
#include <vector>

namespace tideshell::app {

enum class Answer { Ok, Cancel, None };

struct AppOptions {
    std::optional<std::string> resourceUrl;  // given: used as written, also when empty (an error)
    std::string caFile;
    std::string dataDir;
    std::string resourcesDir;
    std::string logLevel = "warning";
    double maxSeconds = 0;   // 0: no limit
    long long maxFrames = 0; // 0: no limit
    int fps = 30;
    Answer answer = Answer::Cancel;
    // METHOD=VALUE answers of the device's native side, in order.
    std::vector<std::string> deviceAnswers;
    std::string luaApi;  // given: write the scripts' annotation stubs there and exit
};

// Parses argv. Returns the options, or nothing with exitCode set (0 after
// --help, 2 after a bad command line with the message on stderr).
std::optional<AppOptions> ParseOptions(int argc, char** argv, int& exitCode);

}  // namespace tideshell::app
