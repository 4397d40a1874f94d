#include "net/NetIoService.h"

#include <asio/executor_work_guard.hpp>
#include <thread>

namespace tideshell {

namespace {

struct IoThread {
    asio::io_context context{1};
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(context);
    IoThread() { std::thread([this] { context.run(); }).detach(); }
};

// Deliberately leaked: completions of connections dropped at exit must still
// have a context to run on.
IoThread& Shared() {
    static IoThread* instance = new IoThread();
    return *instance;
}

}  // namespace

asio::io_context& NetIoService::Context() { return Shared().context; }

}  // namespace tideshell
