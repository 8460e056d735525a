-- A customer pays: the chair runs this script once with gParent the charge sprite placed by
-- "fx_charge", and CreateFx hangs the gold glints (chargeglints.lua) under it. The chair clears the
-- sprite's children a second later, which ends them.

CreateFx( { folder = "animations/fluidfx/charge/", spec = "chargeglints.lua", x = 0, y = 0, layer = 1 } )
