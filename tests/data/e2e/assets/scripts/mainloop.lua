-- Shows the test dialog once, keeps how it was closed in gDialogResult, then waits for the
-- program to end.
return function()
    gDialogResult = DoModal( "scripts/testdialog.lua" )
    while true do
        WaitForMessage()
    end
end
