-- The demo lobby, played by a scripted player: logs in to the game server,
-- opens the lobby window and taps its buttons (a request behind the waiting
-- indicator, pooled fish, the spin wheel and a camera shake, a language
-- switch there and back), reads the notifications as typed-variable stores,
-- rides out a server-side drop through the reconnect, asks before leaving
-- and quits with a summary.
local Net = require('Lobby.Net')

local summary = Net.summary
local ticks = {}
local lobby  -- the window's Lua instance

-- Each notification arrives as an argument pack: its name and its number.
local function on_tick(store)
    local name = store:GetString()
    local number = store:GetInt()
    ticks[#ticks + 1] = number
    print(string.format('[Lobby] notification %s %d (a store of %d values)', name, number, store:GetCount()))
end

LuaBridge = {}
function LuaBridge:GetLanguageValue(key) return Host.LanguageHelper.GetLanguageContent(key, {}) end
function LuaBridge:OnEscapeLogic() print('[Lobby] back key: leaving the lobby') Net.quit = true end
function LuaBridge:OnRecvNotifyData(name, payload)
    summary.notifications = summary.notifications + 1
    local store = Host.BasicLib.VarStore.CreateVarStore()
    store:AddString(name)
    store:AddInt(math.tointeger(tonumber(payload)) or 0)
    on_tick(store)
    store:Destroy()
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

-- The player taps a button of the lobby window (once its click lock from an
-- earlier tap has passed) and waits for what it started to finish.
local function tap(name, what)
    local button = lobby.transform:Find('Buttons/' .. name).gameObject
    local listener = Host.EventTriggerListener.Get(button)
    Net.expect('the ' .. name .. ' button to unlock', function() return not listener.islockSelfClick end, 2)
    listener:OnPointerClick(Host.Engine.PointerEventData())
    if Host.AudioManager.Instance:IsPlayingEffectSound('Btn_Click5') then summary.clickSounds = (summary.clickSounds or 0) + 1 end
    Net.expect(what, function() return lobby.done[what] ~= nil end, 15)
    return lobby.done[what]
end

local function run()
    local audio = Host.AudioManager.Instance
    audio:PlayMusicEx('Lobby/Sounds/LobbyTheme.wav', 0.5)
    local address = Host.PackagesManager.GetTableContent('GameServer') or '127.0.0.1 7301'
    local ip, port = address:match('(%S+)%s+(%d+)')
    print(string.format('[Lobby] started; tables: %d; game server %s:%s; music %s', Net.count_tables(), ip, port,
        audio:IsPlayingMusic('LobbyTheme') and 'playing' or 'silent'))
    local ui = Host.UIManager.Instance
    ui:PushWaiting()
    local connected = Net.connect(ip, tonumber(port))
    ui:PopWaiting()
    if not connected then
        print('[Lobby] the game server is not reachable')
        Host.GameController.Instance:DoQuitGame()
        return
    end
    local login = Net.request('LoginReq', 'demo-player')
    local sid, key = login:match('([^\n]*)\n(.*)')
    Host.NetComponent.Instance:SetEncryptProtocolKey(sid, key)
    print('[Lobby] logged in; the session is enciphered from here on')
    ui:ShowHintMessage('["Welcome, {0}", "demo-player"]')

    -- The README's example window: opened, tapped, closed by its own class.
    local hello = ui:Open('Lobby/UI/Hello.prefab')
    Host.Await(Host.TimerCore.Delay(0.2))
    Host.EventTriggerListener.Get(hello.transform:Find('ok').gameObject):OnPointerClick(Host.Engine.PointerEventData())

    ui:Open('Lobby/UI/LobbyWnd.prefab')
    lobby = ui:FindLuaObject('LobbyWnd')
    lobby:ShowPlayer('demo-player')
    print('[Lobby] echo: ' .. Net.request('EchoReq', 'hello from the lobby'))
    print(string.format('[Lobby] shop: %d items', tap('Shop', 'shop')))
    local fish = tap('Fish', 'fish')

    Net.request('NtfReq', '3 50')
    Net.expect('three notifications', function() return #ticks >= 3 end, 5)
    print('[Lobby] asking the server to drop the connection')
    Net.request('FaultReq', 'drop')
    Net.wait(function() return summary.reconnects >= 1 end, 5)
    Net.wait(function() return Host.NetComponent.Instance.IsConnected and not Host.NetComponent.Instance.IsReconnecting end, 15)
    print('[Lobby] echo after the reconnect: ' .. Net.request('EchoReq', 'still here'))

    local segment = tap('Spin', 'spin')
    local switches = 0
    for _ = 1, 2 do
        if tap('Language', 'language') then switches = switches + 1 end
        print(string.format('[Lobby] the shop button reads "%s"',
            lobby.transform:Find('Buttons/Shop/txt').gameObject:GetText()))
    end

    SdkResult = nil
    Host.GameController.Instance:SendSdkCommandReq('GetDeviceInfoReq', '', function(json) SdkResult = json end)
    print('[Lobby] sdk answer: ' .. tostring(SdkResult))
    local tickSum = 0
    for _, n in ipairs(ticks) do tickSum = tickSum + n end
    print(string.format('[Lobby] summary: %d requests, %d answers, %d notifications, %d reconnects, %d errors; ' ..
        '%d taps (%d with their click sound), %d fish, wheel on %d, %d language switches, ticks adding up to %d',
        summary.requests, summary.answers, summary.notifications, summary.reconnects, summary.errors,
        lobby.clicks, summary.clickSounds or 0, fish, segment, switches, tickSum))
    local leave = Host.Await(Host.UIMessageBox.ShowYesNo('Leave the lobby?'))
    print('[Lobby] leave the lobby: ' .. tostring(leave))
    lobby.owner:Close()
    audio:StopMusic()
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
