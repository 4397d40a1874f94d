#pragma once
// The engine log: four levels, a console sink and subscriptions.
// Thread-safe: any thread may log; listeners run on the logging thread.
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

enum class LogType { Info, Warning, Error, Exception };

class Log {
public:
    // message, stack trace (may be empty), type
    using Listener = std::function<void(const std::string&, const std::string&, LogType)>;

    // Keeps a listener subscribed while alive (RAII); move-only.
    class Subscription {
    public:
        Subscription() = default;
        explicit Subscription(int id) : id_(id) {}
        Subscription(Subscription&& other) noexcept : id_(other.id_) { other.id_ = 0; }
        Subscription& operator=(Subscription&& other) noexcept;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription() { Reset(); }
        void Reset();
    private:
        int id_ = 0;
    };

    static void Info(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
    // Logs what() of the exception; the trace is the exception's own text when it carries one.
    static void Exception(const std::exception& e, std::string_view stackTrace = {});
    static void Exception(std::exception_ptr e);
    static void Write(LogType type, std::string_view message, std::string_view stackTrace = {});
    // A line the program prints for whoever runs it (the scripts' print): on
    // the console's standard output whatever the console level, and to the
    // listeners at info level.
    static void Print(std::string_view message);

    [[nodiscard]] static Subscription Subscribe(Listener listener);

    // Console lines (standard error, through engine::Console): on by
    // default, filtered by level.
    static void SetConsoleEnabled(bool enabled);
    static void SetConsoleLevel(LogType minimum);

private:
    static void Notify(LogType type, std::string_view message, std::string_view stackTrace);
};

const char* ToString(LogType type);

}  // namespace engine
