-- Venue 3's floor light: the hall's stained-glass windows throw pools of ruby, emerald, sapphire and
-- gold light that drift slowly across the stone floor, swell and fade. The effect sprite stands in
-- the middle of the floor ("dLocus"); the pools appear within about 420 by 220 pixels of it.

SetTexture( "animations/fluidfx/floor/lightpool" )
SetBlendMode( kBlendAdditiveAlpha )

pAge = Allocate( 1 )    -- seconds since the pool appeared
pLife = Allocate( 1 )   -- seconds it lasts
pSize = Allocate( 1 )   -- its largest scale
pTint = Allocate( 4 )   -- the colour of the glass it came through
RequireVelocity()
SetNumParticles( 20 )

pPosition:Init( dLocus + fRange( Vec2( -420, -220 ), Vec2( 420, 220 ) ) )
-- The light moves with the sun, slowly and to one side.
pVelocity:Init( fRange( Vec2( 4, 1 ), Vec2( 11, 6 ) ) )
pAge:Init( 0 )
pLife:Init( fRange( Value( 6 ), Value( 10 ) ) )
pSize:Init( fRange( Value( 1.2 ), Value( 2.2 ) ) )
pTint:Init( fPick( Color( 1, 0.35, 0.45, 1 ), Color( 0.35, 1, 0.7, 1 ), Color( 0.45, 0.6, 1, 1 ), Color( 1, 0.85, 0.5, 1 ) ) )
pColor:Init( Color( 0, 0, 0, 0 ) )
pScale:Init( 0 )

pAge:Anim( pAge + fTimeScale( 1 ) )
pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
pScale:Anim( fFade( pAge / pLife, 0.6, 0.4, 1, 0.6, 1.15 ) * pSize )
-- Fades in to its tint at some two thirds of its strength, and out again.
pColor:Anim( pTint * fFade( pAge / pLife, 0, 0.4, 0.7, 0.6, 0 ) )
Anim( fExpire( fGreater( pAge, pLife ) ) )

local pools = NewParticleGenerator()
local started = false

function Update( seconds )
    -- Some light is there from the start.
    if not started then
        started = true
        CreateParticles( 5 )
    end
    local n = pools( 0.9, seconds * 1000 )
    if n > 0 then
        CreateParticles( n )
    end
end
