#pragma once
// Error-log collector: appends every error and exception the engine logs to
// "log.txt" in one folder per local hour, beside the persistent data
// directory (its path text with "-logs" appended), e.g.
// <data>-logs/2024_05_01_13_Log/log.txt.
//
// A component on the persistent object "DebugTool" (Init creates it, with
// the frame-rate overlay, hidden). One per process: a
// second collector destroys its own object. Main thread: the engine log's
// listener runs on the logging thread, so records from other threads are
// posted to the main thread first.
#include <chrono>
#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/Log.h"

namespace tideshell {

class LogCat : public engine::Behaviour {
    ENGINE_COMPONENT(LogCat, engine::Behaviour)
public:
    using NowSource = std::function<std::chrono::system_clock::time_point()>;

    static inline engine::Ref<LogCat> Instance;

    // Creates "DebugTool" with the collector unless one exists.
    static void Init();
    // The wall clock used for folder names and record times (tests set
    // their own; empty restores the system clock).
    static void SetNowSource(NowSource source);

    // Writes one record for errors and exceptions; ignores other types.
    void CollectLog(const std::string& message, const std::string& stacktrace, engine::LogType type);
    // Appends info and a line end to path + "//" + name; a failure drops the
    // record silently (it must not feed back into the log).
    static void CreateFile(const std::string& path, const std::string& name, const std::string& info);
    // <persistent data path>-logs/<yyyy_MM_dd_HH>_Log for the given time.
    static std::string FolderFor(std::chrono::system_clock::time_point when);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    engine::Log::Subscription subscription_;
};

}  // namespace tideshell
