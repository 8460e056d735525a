-- The warning before a thief: the level runs this script once with gParent an empty sprite at the
-- top edge of the screen, straight above the showcase he is coming for; CreateFx hangs the shimmer
-- under it. The level takes the shimmer away five seconds later.

CreateFx( { folder = "animations/fluidfx/disaster/", spec = "disastershimmer.lua", x = 0, y = 0, layer = 0 } )
