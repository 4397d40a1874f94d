#include "engine/Console.h"

#include <mutex>
#include <shared_mutex>
#include <string>

namespace engine {
namespace {

struct ConsoleState {
    // Held shared while a sink runs, so that SetSink returns only once no
    // call of the sink it replaces is still running.
    std::shared_mutex mutex;
    Console::Sink sink;
};

ConsoleState& State() {
    static ConsoleState* state = new ConsoleState();  // outlives static destructors that still write
    return *state;
}

}  // namespace

void Console::WriteLine(Stream stream, std::string_view line) {
    auto& state = State();
    std::shared_lock lock(state.mutex);
    if (state.sink) {
        state.sink(stream, line);
    } else {
        WriteDirect(stream, line);
    }
}

void Console::SetSink(Sink sink) {
    auto& state = State();
    std::unique_lock lock(state.mutex);
    state.sink = std::move(sink);
}

void Console::WriteDirect(Stream stream, std::string_view line) {
    // One write per line, so lines of different threads do not interleave.
    std::string text;
    text.reserve(line.size() + 1);
    text.append(line).push_back('\n');
    std::FILE* file = FileOf(stream);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fflush(file);
}

}  // namespace engine
