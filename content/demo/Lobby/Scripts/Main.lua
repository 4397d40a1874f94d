-- The demo lobby: logs in to the game server, exchanges requests and
-- notifications, rides out a server-side drop through the reconnect, and
-- quits with a summary.
local Net = require('Lobby.Net')

local summary = { requests = 0, answers = 0, notifications = 0, reconnects = 0, errors = 0 }

LuaBridge = {}
function LuaBridge:GetLanguageValue(key) return key end
function LuaBridge:OnEscapeLogic() print('[Lobby] back key: leaving the lobby') Net.quit = true end
function LuaBridge:OnRecvNotifyData(name, payload)
    summary.notifications = summary.notifications + 1
    print(string.format('[Lobby] notification %s %s', name, payload))
end
function LuaBridge:OnNetError(message)
    summary.errors = summary.errors + 1
    print('[Lobby] network error: ' .. message)
end
function LuaBridge:OnNetReconnect(action)
    if action == 1 then
        summary.reconnects = summary.reconnects + 1
        print('[Lobby] connection lost, reconnecting')
    else
        print('[Lobby] reconnect finished')
    end
end
function LuaBridge:OnClickHandlerNotFound(file, fn) print('[Lobby] no click handler ' .. file .. ':' .. fn) end
function LuaBridge:OnSdkCommandNtf(command, json) print('[Lobby] sdk ' .. command .. ' ' .. json) end

local function run()
    local address = Host.PackagesManager.GetTableContent('GameServer') or '127.0.0.1 7301'
    local ip, port = address:match('(%S+)%s+(%d+)')
    print(string.format('[Lobby] started; tables: %d; game server %s:%s', Net.count_tables(), ip, port))
    local ui = Host.UIManager.Instance
    ui:PushWaiting()
    local connected = Net.connect(ip, tonumber(port))
    ui:PopWaiting()
    if not connected then
        print('[Lobby] the game server is not reachable')
        Host.GameController.Instance:DoQuitGame()
        return
    end
    local login = Net.request('LoginReq', 'demo-player', summary)
    local sid, key = login:match('([^\n]*)\n(.*)')
    Host.NetComponent.Instance:SetEncryptProtocolKey(sid, key)
    print('[Lobby] logged in; the session is enciphered from here on')
    ui:ShowHintMessage('["Welcome, {0}", "demo-player"]')
    print('[Lobby] echo: ' .. Net.request('EchoReq', 'hello from the lobby', summary))
    Net.request('NtfReq', '3 50', summary)
    Net.wait(function() return summary.notifications >= 3 end, 5)
    print('[Lobby] asking the server to drop the connection')
    Net.request('FaultReq', 'drop', summary)
    Net.wait(function() return summary.reconnects >= 1 end, 5)
    Net.wait(function() return Host.NetComponent.Instance.IsConnected and not Host.NetComponent.Instance.IsReconnecting end, 15)
    print('[Lobby] echo after the reconnect: ' .. Net.request('EchoReq', 'still here', summary))
    SdkResult = nil
    Host.GameController.Instance:SendSdkCommandReq('GetDeviceInfoReq', '', function(json) SdkResult = json end)
    print('[Lobby] sdk answer: ' .. tostring(SdkResult))
    print(string.format('[Lobby] summary: %d requests, %d answers, %d notifications, %d reconnects, %d errors',
        summary.requests, summary.answers, summary.notifications, summary.reconnects, summary.errors))
    local leave = Host.Await(Host.UIMessageBox.ShowYesNo('Leave the lobby?'))
    print('[Lobby] leave the lobby: ' .. tostring(leave))
    Host.NetComponent.Instance:Disconnect()
    Host.GameController.Instance:DoQuitGame()
end

function start()
    coroutine.wrap(function()
        local ok, err = pcall(run)
        if not ok then
            print('[Lobby] failed: ' .. tostring(err))
            Host.GameController.Instance:DoQuitGame()
        end
    end)()
end
