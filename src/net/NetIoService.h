#pragma once
// The one I/O thread of the game-server connection: an Asio io_context run
// on its own thread from first use until the process ends. It is never torn
// down, so sockets dropped during static destruction still find it.
#include <asio/io_context.hpp>

namespace tideshell {

class NetIoService {
public:
    // Any thread. Starts the thread on first call.
    static asio::io_context& Context();
};

}  // namespace tideshell
