#pragma once
// Whole-file text reads and writes for the scripts. Main thread.
#include <string>

namespace tideshell {

class StringFileStream {
public:
    // Creates the file's folder when missing and replaces the file with the
    // text. A failure is logged at error level, never thrown.
    static void Write(const std::string& contents, const std::string& fileName);
    // The whole text; for a missing file logs
    // "[Read File Error]:<fileName> does not exist." and answers "".
    static std::string Read(const std::string& fileName);
};

}  // namespace tideshell
