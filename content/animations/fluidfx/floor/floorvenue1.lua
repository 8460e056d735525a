-- Venue 1's floor light: broad, soft pools of warm window light that drift slowly across the shop
-- floor, swell and fade. The effect sprite stands in the middle of the floor ("dLocus"); the pools
-- appear within about 380 by 200 pixels of it. The floor runs this effect twice, so each copy keeps
-- to a few pools at a time.

SetTexture( "animations/fluidfx/floor/lightpool" )
SetBlendMode( kBlendAdditiveAlpha )

pAge = Allocate( 1 )   -- seconds since the pool appeared
pLife = Allocate( 1 )  -- seconds it lasts
pSize = Allocate( 1 )  -- its largest scale
RequireVelocity()
SetNumParticles( 16 )

pPosition:Init( dLocus + fRange( Vec2( -380, -200 ), Vec2( 380, 200 ) ) )
-- Light from the windows at the back drifts towards the front and a little sideways.
pVelocity:Init( fRange( Vec2( -9, 3 ), Vec2( 9, 12 ) ) )
pAge:Init( 0 )
pLife:Init( fRange( Value( 5 ), Value( 9 ) ) )
pSize:Init( fRange( Value( 1.6 ), Value( 2.8 ) ) )
pColor:Init( Color( 1, 0.92, 0.72, 0 ) )
pScale:Init( 0 )

pAge:Anim( pAge + fTimeScale( 1 ) )
pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
-- Grow and brighten over the first third of the life, then fade out while still spreading.
pScale:Anim( fFade( pAge / pLife, 0.6, 0.35, 1, 1, 1.2 ) * pSize )
pColor:Anim( fFade( pAge / pLife, Color( 1, 0.92, 0.72, 0 ), 0.35, Color( 1, 0.92, 0.72, 1 ), 1, Color( 1, 0.88, 0.66, 0 ) ) )
Anim( fExpire( fGreater( pAge, pLife ) ) )

local pools = NewParticleGenerator()
local started = false

function Update( seconds )
    -- Some light is there from the start.
    if not started then
        started = true
        CreateParticles( 3 )
    end
    local n = pools( 0.7, seconds * 1000 )
    if n > 0 then
        CreateParticles( n )
    end
end
