#pragma once
// The process's terminal: whole lines to standard output or standard error.
// Every writer to the terminal goes through here (the log's console lines,
// the scripts' print, the socket's diagnostics), so that whoever owns the
// terminal, such as a status line redrawn in place, can keep the other
// lines apart from its own.
// Thread-safe: any thread may write; the sink runs on the writing thread.
#include <cstdio>
#include <functional>
#include <string_view>

namespace engine {

class Console {
public:
    enum class Stream { Out, Err };
    // Receives each line without its line end.
    using Sink = std::function<void(Stream stream, std::string_view line)>;

    // One line, through the sink when one is installed, else straight to
    // its stream.
    static void WriteLine(Stream stream, std::string_view line);
    // Installs the sink (nothing: lines go straight to their streams) and
    // returns once no call of the previous sink is running. The sink must be
    // thread-safe and must not write through WriteLine or install a sink.
    static void SetSink(Sink sink);
    // Writes one line straight to its stream, flushed: the default, and what
    // a sink calls to pass a line on.
    static void WriteDirect(Stream stream, std::string_view line);
    static std::FILE* FileOf(Stream stream) { return stream == Stream::Out ? stdout : stderr; }
};

}  // namespace engine
