-- Venue 2's fountain. The floor runs this script once with gParent an empty sprite at the gilded
-- finial on the fountain's shell bowl (the draw specification "fx_fountain_venue2"); CreateFx hangs
-- the fountain's three effects under it, each placed from the finial: the rings on the pool 56
-- pixels below, the water spilling over the bowl's rim 18 below, and the jet that leaves the
-- finial and falls back into the bowl, drawn over the spill.

local folder = "animations/fluidfx/fountain/"
CreateFx( { folder = folder, spec = "fountainripples.lua", x = 0, y = 56, layer = 0 } )
CreateFx( { folder = folder, spec = "fountainspill.lua", x = 0, y = 18, layer = 1 } )
CreateFx( { folder = folder, spec = "fountainjet.lua", x = 0, y = 0, layer = 2 } )
