-- Small helpers over the host's network door, written as waits inside a
-- coroutine: every wait is bounded. Net.summary counts what the lobby did.
local Net = {
    summary = { requests = 0, answers = 0, notifications = 0, reconnects = 0, errors = 0 },
}

function Net.wait(done, seconds)
    local steps = math.floor(seconds / 0.02)
    for _ = 1, steps do
        if done() then return true end
        Host.Await(Host.TimerCore.Delay(0.02))
    end
    return done()
end

-- Waits for done or raises naming what did not happen.
function Net.expect(what, done, seconds)
    if not Net.wait(done, seconds or 10) then error('timed out waiting for ' .. what) end
end

function Net.connect(ip, port)
    local result
    Host.NetComponent.Instance:Connect(ip, port, 3000, function(connected) result = connected end)
    Net.wait(function() return result ~= nil end, 5)
    return result == true
end

function Net.request(name, payload)
    local summary = Net.summary
    local answer
    local got = false
    summary.requests = summary.requests + 1
    Host.NetComponent.Instance:SendRequest(name, payload, function(reply)
        answer = reply
        got = true
    end)
    if not Net.wait(function() return got end, 15) then error('no answer to ' .. name) end
    if answer == nil then error(name .. ' could not be sent') end
    summary.answers = summary.answers + 1
    return answer
end

-- Runs fn as its own coroutine (a click handler must not wait inside the
-- host's call); a failure is printed and counted.
function Net.async(fn)
    coroutine.wrap(function()
        local ok, err = pcall(fn)
        if not ok then
            Net.summary.errors = Net.summary.errors + 1
            print('[Lobby] failed: ' .. tostring(err))
        end
    end)()
end

function Net.count_tables()
    local n = 0
    for _ in pairs(Host.PackagesManager.GetTables()) do n = n + 1 end
    return n
end

return Net
