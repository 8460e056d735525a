-- A program's first script: shared functions, a dialog, then the main loop as a coroutine.
gColor = Color( 251, 243, 225 )
function Panel( t )
    t.w, t.h = t.w or 50, t.h or 50
    return Window( t )
end
local names = {}
for i = 1, 4 do names[#names + 1] = "panel" .. i end
PushModal( "menu" )
MakeDialog{ name = "menu", Panel{ name = names[1] }, Panel{ name = names[2], x = 60 } }
return function()
    local seen = 0
    while true do
        local message = WaitForMessage()
        if message ~= nil then
            seen = seen + 1
            if message.type == kCloseWindow then break end
        end
    end
    gSeen = seen
end
