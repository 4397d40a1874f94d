#pragma once
// The socket session as the connection manager sees it. Main thread only;
// events and the connect callback are raised from Run, never from a socket
// thread.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace tideshell {

class INetSession {
public:
    using ConnectCallback = std::function<void(bool connected)>;
    using ErrorHandler = std::function<void(const std::string& message)>;
    // Takes the received frames. One receiver, called directly: every frame
    // of a burst passes through here, and an event's list and function
    // object would cost more than the call.
    class RecvDataReceiver {
    public:
        // One received frame without its length field: control byte at
        // index. The bytes may be changed in place (deciphering); they are
        // valid only during the call. A NetProtocolError thrown here ends the
        // connection with its text as the error.
        virtual void OnRecvData(std::span<std::uint8_t> buffer, int index, int length) = 0;

    protected:
        ~RecvDataReceiver() = default;
    };

    virtual ~INetSession() = default;

    // Drops the connection or attempt; raises nothing and its callback never runs.
    virtual void Disconnect() = 0;
    // Once per frame: the connect result, the received frames, a break.
    virtual void Run() = 0;
    // Drops any earlier connection, then connects; notifyCallback receives the
    // result once, in a later Run. A time-out of 0 or less waits without limit.
    // Raises asio::system_error when ip is not an IPv4 address text.
    virtual void Connect(const std::string& ip, int port, int timeoutInMillionSeconds,
                         ConnectCallback notifyCallback) = 0;
    virtual int SubscribeNetErrorEvent(ErrorHandler handler) = 0;
    virtual void UnsubscribeNetErrorEvent(int id) = 0;
    // Queues buffer[index, index + length) behind the bytes already accepted.
    // False, and nothing queued, without an established connection.
    virtual bool Send(std::span<const std::uint8_t> buffer, int index, int length) = 0;
    // The receiver of the frames from now on (null: they are dropped); it
    // must stay alive while it is set.
    virtual void SetRecvDataReceiver(RecvDataReceiver* receiver) = 0;
};

}  // namespace tideshell
