-- A chair upgrade put to use: a fountain of sparks from the chair ("dLocus") that rise, spread and
-- rain down in gold and ruby. The game sets the particle count (the global "gNumParticles") once the
-- effect runs; the sparks keep coming for half a second and the chair removes the effect after one.

gNumParticles = gNumParticles or 30

SetTexture( "animations/fluidfx/customersit/spark" )
SetBlendMode( kBlendAdditiveAlpha )

pAge = Allocate( 1 )   -- seconds since the spark rose
pLife = Allocate( 1 )  -- seconds it burns
RequireVelocity()
SetNumParticles( gNumParticles )
SetUpGravity( 300 )

pPosition:Init( dLocus + fRange( Vec2( -10, -30 ), Vec2( 10, -20 ) ) )
pVelocity:Init( fRange( Vec2( -90, -260 ), Vec2( 90, -180 ) ) )
pAge:Init( 0 )
pLife:Init( fRange( Value( 0.5 ), Value( 0.9 ) ) )
pColor:Init( fPick( Color( 1, 0.85, 0.45, 1 ), Color( 1, 0.95, 0.75, 1 ), Color( 1, 0.45, 0.55, 1 ) ) )
pScale:Init( fRange( Value( 0.4 ), Value( 0.8 ) ) )

pAge:Anim( pAge + fTimeScale( 1 ) )
pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
pColor:Anim( pColor * fFade( pAge / pLife, Color( 1, 1, 1, 1 ), 0.7, Color( 1, 1, 1, 0.8 ), 0.3, Color( 1, 1, 1, 0 ) ) )
Anim( fExpire( fGreater( pAge, pLife ) ) )

local sparks = NewParticleGenerator()
local rising = NewTimeout( 0.5 )

function Update( seconds )
    if rising( seconds ) then
        return
    end
    local n = sparks( 80, seconds * 1000 )
    if n > 0 then
        CreateParticles( n )
    end
end
