-- A showcase filled again (and, later, an upgrade finished). Not an effect itself: the showcase runs
-- it with gParent an empty sprite in the middle of its glass ("fx_upgrade_cabinet_complete_<size>"),
-- and it hangs the glints under that sprite. The showcase takes them away after two seconds.

CreateFx( { folder = "animations/fluidfx/upgrade/cabinet/", spec = "refillglints.lua", x = 0, y = 0, layer = 0 } )
