-- Venue 2's floor light: nets of light thrown by the fountain's water shimmer on the marble round
-- the pool. The effect sprite stands at the fountain's middle ("dLocus"); each net appears within
-- about 300 by 160 pixels of it, sways, swells and fades.

SetTexture( "animations/fluidfx/floor/caustic" )
SetBlendMode( kBlendAdditiveAlpha )

pAge = Allocate( 1 )    -- seconds since the net appeared
pLife = Allocate( 1 )   -- seconds it lasts
pSize = Allocate( 1 )   -- its largest scale
pAngle = Allocate( 1 )  -- its up direction, in radians (-pi/2 is upright)
pSpin = Allocate( 1 )   -- radians per second
RequireVelocity()
SetNumParticles( 24 )

pPosition:Init( dLocus + fRange( Vec2( -300, -150 ), Vec2( 300, 170 ) ) )
pVelocity:Init( fRange( Vec2( -6, -4 ), Vec2( 6, 4 ) ) )
pAge:Init( 0 )
pLife:Init( fRange( Value( 3 ), Value( 6 ) ) )
pSize:Init( fRange( Value( 1.0 ), Value( 1.8 ) ) )
pAngle:Init( fRange( Value( -1.87 ), Value( -1.27 ) ) )
pSpin:Init( fRange( Value( -0.12 ), Value( 0.12 ) ) )
pColor:Init( Color( 0.75, 1, 0.95, 0 ) )
pScale:Init( 0 )

pAge:Anim( pAge + fTimeScale( 1 ) )
pAngle:Anim( pAngle + fTimeScale( pSpin ) )
pUp:Anim( f2dRotation( pAngle ) )
pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
pScale:Anim( fFade( pAge / pLife, 0.7, 0.4, 1, 0.6, 1.15 ) * pSize )
pColor:Anim( fFade( pAge / pLife, Color( 0.75, 1, 0.95, 0 ), 0.4, Color( 0.8, 1, 0.95, 0.32 ), 0.6, Color( 0.9, 1, 0.9, 0 ) ) )
Anim( fExpire( fGreater( pAge, pLife ) ) )

local nets = NewParticleGenerator()
local started = false

function Update( seconds )
    -- Some light is there from the start.
    if not started then
        started = true
        CreateParticles( 6 )
    end
    local n = nets( 3, seconds * 1000 )
    if n > 0 then
        CreateParticles( n )
    end
end
