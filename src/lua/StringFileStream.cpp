/*
 * Stores whole strings in files and reads them back byte for byte, turning a standard exception
 * during a write into a log line.
 */
#include "lua/StringFileStream.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/Log.h"

namespace tideshell {

void StringFileStream::Write(const std::string& contents, const std::string& fileName) {
    try {
        std::filesystem::path path(fileName);
        if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("cannot open " + fileName + " for writing");
        out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
        out.close();
        // Buffered bytes may reach the disk only on close, so a full disk can show up in this
        // check and not earlier.
        if (!out) throw std::runtime_error("cannot write " + fileName);
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
    }
}

std::string StringFileStream::Read(const std::string& fileName) {
    std::error_code error;
    // With the error code this test does not throw; a folder counts as missing too.
    if (!std::filesystem::is_regular_file(fileName, error)) {
        engine::Log::Info("[Read File Error]:" + fileName + " does not exist.");
        return {};
    }
    std::ifstream in(fileName, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace tideshell
