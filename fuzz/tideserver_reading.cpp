// The reference server's reading of what a client sends: frame cutting
// across reads, protocol messages (deciphering, the fixture's requests and
// fault commands) and reconnect requests. The first input byte chooses the
// form: a raw stream cut into reads, or one reconnect request whose body is
// the rest of the input, sent after a login.
#include <cstdint>
#include <span>
#include <vector>

#include "TideServer.h"
#include "engine/Log.h"
#include "net/NetFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tideshell;
    if (size < 1) return 0;
    const std::uint8_t mode = data[0];
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    std::vector<std::uint8_t> stream;
    std::vector<std::span<const std::uint8_t>> reads;
    if (mode & 1) {
        std::vector<std::uint8_t> login;
        NetFrame::BuildProtocolFrame(login, "LoginReq", {}, nullptr);
        stream = login;
        const std::size_t total = NetFrame::kHeaderSize + rest.size();
        stream.resize(login.size() + NetFrame::kLengthFieldSize);
        NetFrame::WriteInt32(stream.data() + login.size(), static_cast<std::int32_t>(total));
        stream.push_back(NetFrame::kReconnectControl);
        stream.insert(stream.end(), rest.begin(), rest.end());
        reads.emplace_back(stream);
    } else {
        // Reads of 1 to 64 bytes, their sizes drawn from the mode byte.
        std::uint32_t seed = mode | 1u;
        for (std::size_t at = 0; at < rest.size();) {
            seed = seed * 1103515245u + 12345u;
            const std::size_t chunk = std::min<std::size_t>(rest.size() - at, 1 + (seed >> 16) % 64);
            reads.push_back(rest.subspan(at, chunk));
            at += chunk;
        }
    }
    TideServer server;
    server.ReadOffline(reads);
    return 0;
}
