-- The lobby window's class. The template's LuaWnd names it; the component
-- injects the title, the wheel and the sea (scene objects) and the
-- designer's strings (fishAsset, wheelSegments), and wires the four buttons
-- to the methods below, each click with its click sound and a short lock.
local Net = require('Lobby.Net')

local LobbyWnd = {}
LobbyWnd.__index = LobbyWnd

function LobbyWnd.new()
    -- done[name] is set when the action of that button has finished.
    return setmetatable({ done = {}, clicks = 0 }, LobbyWnd)
end

function LobbyWnd:Awake()
    self.wheelComponent = self.wheel:GetComponent('Launch.Lua.SpinWheel')
end

function LobbyWnd:ShowPlayer(name)
    self.title:SetTextI18n('Lobby: logged in as {0}', { name })
end

local function clicked(self, what)
    self.clicks = self.clicks + 1
    self.done[what] = nil
end

-- A request behind the waiting indicator, its result as a hint.
function LobbyWnd:OnShop(button, param)
    clicked(self, 'shop')
    Net.async(function()
        local ui = Host.UIManager.Instance
        ui:PushWaiting()
        local ok, answer = pcall(Net.request, 'ShopReq', 'list')
        ui:PopWaiting()
        if not ok then error(answer) end
        local items = 0
        for line in (Host.PackagesManager.GetTableContent('Shop') or ''):gmatch('[^\n]+') do
            if line:match('^%d') then items = items + 1 end
        end
        ui:ShowHintMessage('Shop: {0} items on sale', { items })
        self.done.shop = items
    end)
end

-- Fish from the bundle's template, recycled through the object pool: each
-- fish swims back to the pool by itself (its LiveEff), the next school
-- reuses the same objects.
function LobbyWnd:OnFish(button, param)
    clicked(self, 'fish')
    local count = math.tointeger(tonumber(param)) or 1
    Net.async(function()
        if not self.fishTemplate then
            local prefab = Host.AssetBundleManager.LoadPrefab(self.fishAsset)
            if not prefab then error('no fish in the bundles: ' .. self.fishAsset) end
            self.fishTemplate = Host.Engine.Object.Instantiate(prefab)
            self.fishTemplate:SetActive(false)
        end
        local pool = Host.ObjectPoolManager.Instance
        pool:New(self.fishTemplate, count)
        local sea = self.sea.transform
        local first = {}
        for i = 1, count do first[i] = pool:Spawn(self.fishTemplate, sea):GetInstanceID() end
        Net.expect('the fish to swim back', function() return sea.childCount == 0 end, 5)
        local reused = 0
        for i = 1, count do
            local id = pool:Spawn(self.fishTemplate, sea):GetInstanceID()
            for _, old in ipairs(first) do if old == id then reused = reused + 1 end end
        end
        pool:UnspawnChildren(sea)
        print(string.format('[Lobby] fish: %d spawned from %s, all back in the pool, %d reused', count,
            self.fishAsset, reused))
        self.done.fish = count
    end)
end

-- The wheel stops on the segment given by the button, then the camera
-- shakes for the win.
function LobbyWnd:OnSpin(button, param)
    clicked(self, 'spin')
    local target = math.tointeger(tonumber(param)) or 0
    self.wheelComponent:RotateUp(self.wheelSegments, target, true, function()
        local z = self.wheel.transform.localEulerAngles.z
        local segment = math.floor((360 - z) % 360 / (360 / self.wheelSegments) + 0.5) % self.wheelSegments
        print(string.format('[Lobby] the wheel stopped on segment %d of %d', segment, self.wheelSegments))
        Host.UIManager.Instance:ShowHintMessage('The wheel stopped on {0}', { segment })
        local shake = Host.BasicLib.CameraShake.Instance
        shake.cameras = { Host.Engine.Camera.main }
        Host.BasicLib.CameraShake.Shake(function()
            print('[Lobby] camera shake finished')
            self.done.spin = segment
        end)
    end)
end

-- English and Simplified Chinese in turn; the labels follow by themselves.
function LobbyWnd:OnLanguage(button, param)
    clicked(self, 'language')
    local languages = Host.SystemLanguage
    local wanted = Host.LanguageHelper.CurrentLanguage == languages.ChineseSimplified and languages.English
        or languages.ChineseSimplified
    Host.LanguageHelper.SetLanguageAsync(wanted, function(ok)
        Host.UIManager.Instance:ShowHintMessage('Language switched')
        self.done.language = ok and wanted or false
    end)
end

function LobbyWnd:OnClose()
    print('[Lobby] the lobby window closed')
end

function LobbyWnd:OnDestroy()
    if self.fishTemplate then Host.Engine.Object.Destroy(self.fishTemplate) end
end

return LobbyWnd
