-- A star that has just been won fills with light: the display's stars and the result card's stars
-- run this script once with gParent the star's own sprite, and CreateFx hangs the glints under it,
-- at the star's middle. The game clears the star's children two seconds later, which ends them.

CreateFx( { folder = "animations/fluidfx/star/", spec = "starglints.lua", x = 0, y = 0, layer = 1 } )
