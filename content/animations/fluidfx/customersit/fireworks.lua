-- Fireworks: bursts of sparks in ruby, emerald, sapphire and gold fly out from the effect's place
-- ("dLocus"), slow, fall a little and fade. The game may raise the number of sparks after the start
-- with gNumParticles and SetNumParticles (the medal banner asks for 400).

gNumParticles = 160

SetTexture( "animations/fluidfx/customersit/fireworkspark" )
SetBlendMode( kBlendAdditiveAlpha )

pAge = Allocate( 1 )      -- seconds since the spark left
pLife = Allocate( 1 )     -- seconds it lives
pSize = Allocate( 1 )     -- its scale at the start
pTint = Allocate( 4 )     -- its colour
RequireVelocity()
SetNumParticles( gNumParticles )
SetUpGravity( -90 )

-- Each spark leaves in its own direction at its own speed, a little way out from the middle.
pPosition:Init( dLocus + fRange( Vec2( -60, -20 ), Vec2( 60, 20 ) ) )
pVelocity:Init( f2dRotation( fRange( Value( 0 ), Value( 6.2832 ) ) ) * fRange( Value( 60 ), Value( 220 ) ) )
pAge:Init( 0 )
pLife:Init( fRange( Value( 0.6 ), Value( 1.2 ) ) )
pSize:Init( fRange( Value( 0.5 ), Value( 1.0 ) ) )
pTint:Init( fPick( Color( 1.0, 0.45, 0.55, 1 ), Color( 0.45, 1.0, 0.75, 1 ), Color( 0.55, 0.7, 1.0, 1 ),
                   Color( 1.0, 0.88, 0.5, 1 ) ) )
pColor:Init( pTint )
pScale:Init( pSize )

pAge:Anim( pAge + fTimeScale( 1 ) )
-- The air slows them.
pVelocity:Anim( pVelocity * 0.985 )
pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
pScale:Anim( fFade( pAge / pLife, 1, 1, 0.2 ) * pSize )
-- Full colour for most of its life, then it dies away (drawn additively, dark is clear).
pColor:Anim( pTint * fFade( pAge / pLife, 1, 0.6, 1, 0.4, 0 ) )
Anim( fExpire( fGreater( pAge, pLife ) ) )

-- A burst every 0.4 s, each a quarter of the sparks, for as long as the effect runs.
local burst = NewTimeout( 0 )
local every = 0.4

function Update( seconds )
    if burst( seconds ) then
        CreateParticles( gNumParticles / 4 )
        burst = NewTimeout( every )
    end
end
