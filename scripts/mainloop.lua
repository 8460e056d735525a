-- The program's main script: an empty screen that takes messages until the program ends. The
-- function it returns runs as the window script's main coroutine.
return function()
    while true do
        WaitForMessage()
    end
end
