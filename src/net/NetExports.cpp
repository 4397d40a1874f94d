/*
 * Binds the connection manager to a script runtime as the Lua class NetComponent, in one chain of
 * registrations. Scripts fetch the object through Instance and work on it from there. Most entries
 * go straight to C++ members, while lambdas stand where a script's arguments or results need
 * adapting. Registering only describes the class to the runtime and opens no connection.
 */
#include "net/NetExports.h"

#include "core/SingletonHandle.h"
#include "luabind/Luabind.h"
#include "net/NetComponent.h"

namespace tideshell {

void RegisterNetExports(luabind::State& state) {
    // The quoted names are what scripts call, so changing one breaks them although the C++ still
    // compiles.
    luabind::Class<NetComponent>(state, "NetComponent")
        .StaticProperty("Instance", [] { return &NetComponent::Instance(); })
        .Constant("kMaxReconnectAttempts", NetComponent::kMaxReconnectAttempts)
        // Lua strings cannot change in place: the enciphered copy is answered.
        .StaticFunction("Rc4Algorithm",
                        [](const luabind::Bytes& key, luabind::Bytes buffer, int index, int length) {
                            NetComponent::Rc4Algorithm(key, buffer, index, length);
                            // The whole buffer goes back, not just the part picked by index and
                            // length, so the script's offsets still fit it.
                            return buffer;
                        })
        .Function("Connect", &NetComponent::Connect,
                  [](NetComponent& net, const std::string& ip, int port, int timeout) { net.Connect(ip, port, timeout); })
        .Function("Disconnect", &NetComponent::Disconnect)
        .Function("SetEncryptProtocolKey", &NetComponent::SetEncryptProtocolKey)
        .Function("Send", [](NetComponent& net, std::string_view name, std::span<const std::uint8_t> payload) {
            // Both arguments are views that own no bytes, so whatever must outlast the call has to
            // be copied.
            net.Send(name, payload);
        })
        .Function("SendRequest",
                  [](NetComponent& net, std::string_view name, std::span<const std::uint8_t> payload,
                     NetComponent::ResponseHandler handler) { net.SendRequest(name, payload, std::move(handler)); },
                  [](NetComponent& net, std::string_view name, std::span<const std::uint8_t> payload) {
                      // Without a handler the argument is left out rather than passed empty, which
                      // leaves the choice to SendRequest.
                      net.SendRequest(name, payload);
                  })
        .Function("IsAllReqResponsed", &NetComponent::IsAllReqResponsed)
        .Function("ClearResponseByGroup", &NetComponent::ClearResponseByGroup)
        .Function("TryReconnect", &NetComponent::TryReconnect)
        .Function("NotifyUserLogout", &NetComponent::NotifyUserLogout)
        .Function("ClearEvents", &NetComponent::ClearEvents)
        .Property("IsConnected", &NetComponent::IsConnected)
        .Property("IsReconnecting", &NetComponent::IsReconnecting)
        .Function("Init", &NetComponent::Init)
        .Function("UnInit", &NetComponent::UnInit)
        .Function("Run", &NetComponent::Run)
        .Event("RecvNtfEvent", &NetComponent::RecvNtfEvent)
        .Event("NetErrorEvent", &NetComponent::NetErrorEvent)
        .Event("NetReconnectEvent", &NetComponent::NetReconnectEvent);
}

}  // namespace tideshell
