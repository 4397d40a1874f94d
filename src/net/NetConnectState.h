#pragma once
#include <cstdint>

namespace tideshell {

// Stage of one connection attempt (NetData::state). Main thread only.
enum class NetConnectState : std::int32_t {
    None = 0,
    Connecting = 1,
    Established = 2,
};

}  // namespace tideshell
