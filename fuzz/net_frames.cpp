// Arbitrary received byte streams, cut into arbitrary reads, through frame
// cutting, the dispatch in place and the connection manager's message step
// (answers, notifications, acknowledgements, reconnect answers, deciphering).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <asio/io_context.hpp>

#include "engine/Log.h"
#include "net/INetSession.h"
#include "net/NetComponent.h"
#include "net/NetData.h"
#include "net/NetEvent.h"
#include "net/NetFrame.h"
#include "tasks/TimerCore.h"

namespace {

using namespace tideshell;

// Stands in for the socket: connects at once, accepts every send, and hands
// the frames the fuzzer cut to the manager.
class FeedSession final : public INetSession {
public:
    void Disconnect() override { pending_ = nullptr; }
    void Run() override {
        if (auto callback = std::move(pending_)) {
            pending_ = nullptr;
            callback(true);
        }
    }
    void Connect(const std::string&, int, int, ConnectCallback notifyCallback) override {
        pending_ = std::move(notifyCallback);
    }
    int SubscribeNetErrorEvent(ErrorHandler handler) override { return errors_.Subscribe(std::move(handler)); }
    void UnsubscribeNetErrorEvent(int id) override { errors_.Unsubscribe(id); }
    bool Send(std::span<const std::uint8_t> buffer, int index, int length) override {
        return index >= 0 && length >= 0 && static_cast<std::size_t>(index + length) <= buffer.size();
    }
    void SetRecvDataReceiver(RecvDataReceiver* receiver) override { receiver_ = receiver; }

    void Deliver(std::span<std::uint8_t> buffer, int index, int length) { receiver_->OnRecvData(buffer, index, length); }
    void Break(const std::string& message) { errors_.Raise(message); }

private:
    ConnectCallback pending_;
    NetEvent<const std::string&> errors_;
    RecvDataReceiver* receiver_ = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static asio::io_context context;
    static const bool quiet = [] {
        engine::Log::SetConsoleEnabled(false);
        return true;
    }();
    (void)quiet;
    if (size < 2) return 0;
    const std::uint8_t mode = data[0];
    std::uint32_t chunkSeed = data[1] | 1u;
    data += 2;
    size -= 2;

    auto& net = NetComponent::Instance();
    auto owned = std::make_unique<FeedSession>();
    FeedSession* session = owned.get();
    net.AttachSession(std::move(owned));
    net.Connect("127.0.0.1", 1, 0);
    session->Run();
    if (mode & 1) net.SetEncryptProtocolKey("fuzz-session", {'k', 'e', 'y'});
    const std::vector<std::uint8_t> payload = {1, 2, 3};
    for (const char* name : {"EchoReq", "EchoReq", "LoginReq"}) net.SendRequest(name, payload, [](auto) {});
    if (mode & 2) {
        // A reconnect in progress, so reconnect answers take their full path.
        session->Break("fuzz break");
        session->Run();
    }

    NetData stream(context);
    std::size_t at = 0;
    bool broken = false;
    while (at < size && !broken) {
        chunkSeed = chunkSeed * 1103515245u + 12345u;
        const std::size_t chunk = std::min<std::size_t>(size - at, 1 + (chunkSeed >> 16) % 64);
        stream.acceptNetData(data + at, static_cast<int>(chunk));
        at += chunk;
        // Cut in passes of 1 to 4 frames, as a Run cuts a burst in bounded
        // passes, so the uncut rest moves about in the buffer too.
        const int framesPerPass = 1 + static_cast<int>((chunkSeed >> 8) % 4);
        bool more = true;
        while (more && !broken) {
            try {
                more = stream.splitNetDataToProtocols(framesPerPass);
            } catch (const NetProtocolError&) {
                broken = true;  // the session ends the connection here
            }
            try {
                stream.dispatchProtocols([session](std::span<std::uint8_t> buffer, int index, int length) {
                    session->Deliver(buffer, index, length);
                });
            } catch (const NetProtocolError&) {
                broken = true;
            }
        }
    }
    NetComponent::DestroyInstance();
    // The reconnect waits scheduled above never run here; drop them.
    TimerCore::Reset();
    return 0;
}
