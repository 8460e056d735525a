-- The window of bench_sprite_particle_frames: 800x600, no vsync, no multisampling; only the modules
-- the effect needs.
function love.conf(t)
    t.identity = "particle-bench"
    t.window.title = "particles"
    t.window.width = 800
    t.window.height = 600
    t.window.vsync = 0
    t.window.msaa = 0
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
    t.modules.video = false
    t.modules.touch = false
end
