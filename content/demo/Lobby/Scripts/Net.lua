-- Small helpers over the host's network door, written as waits inside a
-- coroutine: every wait is bounded.
local Net = {}

function Net.wait(done, seconds)
    local steps = math.floor(seconds / 0.02)
    for _ = 1, steps do
        if done() then return true end
        Host.Await(Host.TimerCore.Delay(0.02))
    end
    return done()
end

function Net.connect(ip, port)
    local result
    Host.NetComponent.Instance:Connect(ip, port, 3000, function(connected) result = connected end)
    Net.wait(function() return result ~= nil end, 5)
    return result == true
end

function Net.request(name, payload, summary)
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

function Net.count_tables()
    local n = 0
    for _ in pairs(Host.PackagesManager.GetTables()) do n = n + 1 end
    return n
end

return Net
