#include "net/NetIoService.h"

#include <asio/executor_work_guard.hpp>
#include <thread>

namespace tideshell {

namespace {

struct IoThread {
    asio::io_context context{1};
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(context);
    std::thread thread;
    std::thread::id id;

    IoThread() {
        thread = std::thread([this] { context.run(); });
        id = thread.get_id();
        thread.detach();
    }
};

// Deliberately leaked: completions of connections dropped at exit must still
// have a context to run on.
IoThread& Shared() {
    static IoThread* instance = new IoThread();
    return *instance;
}

}  // namespace

asio::io_context& NetIoService::Context() { return Shared().context; }

bool NetIoService::IsIoThread() { return std::this_thread::get_id() == Shared().id; }

}  // namespace tideshell
