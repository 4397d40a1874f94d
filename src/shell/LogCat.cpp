/*
 * Turns engine errors and exceptions into text records on disk. Waking registers the single
 * instance and subscribes to the engine log; the listener filters by type and hands the record to
 * CollectLog, directly on the main thread or through its queue otherwise. CollectLog picks the
 * hour's folder, formats the record and has CreateFile append it.
 */
#include "shell/LogCat.h"

#include <ctime>
#include <filesystem>
#include <fstream>

#include "content/Common.h"
#include "engine/GameObject.h"
#include "engine/MainThreadQueue.h"
#include "ui/FpsDisplayState.h"

namespace tideshell {
namespace {

// A function-local static is built on first use, so a source can be set whatever the order of
// static initialisation.
LogCat::NowSource& Now() {
    static LogCat::NowSource source;
    return source;
}

std::chrono::system_clock::time_point CurrentTime() {
    return Now() ? Now()() : std::chrono::system_clock::now();
}

// Text that does not fit the 64 bytes comes back empty, since strftime then returns 0.
std::string FormatLocal(std::chrono::system_clock::time_point when, const char* format) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, format, &local);
    return std::string(text, length);
}

}  // namespace

void LogCat::Init() {
    if (Instance) return;
    auto tool = engine::GameObject::Create("DebugTool");
    tool->AddComponent<LogCat>();
    // Hidden until the scripts switch ShowFPS on.
    tool->AddComponent<FpsDisplayState>()->ShowFPS = false;
}

void LogCat::SetNowSource(NowSource source) { Now() = std::move(source); }

void LogCat::Awake() {
    // A duplicate leaves before subscribing, so no record is written twice.
    if (Instance && Instance.Get() != this) {
        engine::Destroy(gameObject());
        return;
    }
    Instance = engine::Ref<LogCat>(this);
    engine::DontDestroyOnLoad(gameObject());
    engine::Ref<LogCat> self(this);
    subscription_ = engine::Log::Subscribe([self](const std::string& message, const std::string& trace,
                                                  engine::LogType type) {
        if (type != engine::LogType::Error && type != engine::LogType::Exception) return;
        if (engine::MainThreadQueue::IsMainThread()) {
            if (auto cat = self.Get()) cat->CollectLog(message, trace, type);
            return;
        }
        // Message and trace are captured by value because the posted call outlives the listener's
        // references. The record's time is that of the posted call.
        engine::MainThreadQueue::Post([self, message, trace, type] {
            if (auto cat = self.Get()) cat->CollectLog(message, trace, type);
        });
    });
}

void LogCat::OnDestroy() {
    subscription_.Reset();
    // A duplicate being destroyed must not clear the registered collector.
    if (Instance.Get() == this) Instance = {};
}

std::string LogCat::FolderFor(std::chrono::system_clock::time_point when) {
    return Common::persistentDataPath() + "-logs/" + FormatLocal(when, "%Y_%m_%d_%H") + "_Log";
}

void LogCat::CollectLog(const std::string& message, const std::string& stacktrace, engine::LogType type) {
    if (type != engine::LogType::Error && type != engine::LogType::Exception) return;
    // One reading serves folder and record: an error at 13:59:59 cannot land in the 14 folder.
    const auto now = CurrentTime();
    const std::string folder = FolderFor(now);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return;
    const std::string record = "[时间]：" + FormatLocal(now, "%Y/%m/%d %H:%M:%S") + "\r\n" + "[类型]：" +
                               (type == engine::LogType::Error ? "Error" : "Exception") + "\r\n" + "[消息内容]：" + message + "\r\n" +
                               "[异常信息]：" + stacktrace + "\r\n";
    CreateFile(folder, "log.txt", record);
}

void LogCat::CreateFile(const std::string& path, const std::string& name, const std::string& info) {
    // Binary mode keeps the record's line ends as written.
    std::ofstream file(path + "//" + name, std::ios::app | std::ios::binary);
    if (!file) return;
    file << info << '\n';
}

}  // namespace tideshell
