local Hello = {}
Hello.__index = Hello
function Hello.new() return setmetatable({ clicks = 0 }, Hello) end
function Hello:Awake() self.title:SetTextI18n('Welcome, {0}', { self.player }) end
function Hello:OnOk(button, param)  -- wired by the template's buttonInvokers
    self.clicks = self.clicks + 1
    print(param .. ' pressed on "' .. self.title:GetText() .. '"')
    self.owner:Close()
end
return Hello
