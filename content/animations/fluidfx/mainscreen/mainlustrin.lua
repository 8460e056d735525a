-- The main menu's glitter: stars that wink on and off over the logo. The effect sprite sits at the
-- logo's top-left corner ("dLocus"); each star appears somewhere over the logo, swells, turns a
-- little, drifts upwards and fades. While gStarsActive is true the stars come twice as thick; the
-- main menu sets it to false for a calmer shimmer.

gStarsActive = true

SetTexture( "animations/fluidfx/mainscreen/sparkle" )
SetBlendMode( kBlendAdditiveAlpha )

-- Every member is allocated before the records are laid out.
pAge = Allocate( 1 )      -- seconds since the star appeared
pLife = Allocate( 1 )     -- seconds it lives
pSize = Allocate( 1 )     -- its largest scale
pAngle = Allocate( 1 )    -- its turn, in radians
pSpin = Allocate( 1 )     -- radians per second
RequireVelocity()
SetNumParticles( 64 )

-- Where a star appears: over the logo (about 440 by 170 pixels from the corner).
pPosition:Init( dLocus + fRange( Vec2( -40, -10 ), Vec2( 400, 160 ) ) )
pVelocity:Init( fRange( Vec2( -4, -14 ), Vec2( 4, -2 ) ) )
pAge:Init( 0 )
pLife:Init( fRange( Value( 0.7 ), Value( 1.4 ) ) )
pSize:Init( fRange( Value( 0.35 ), Value( 0.85 ) ) )
pAngle:Init( fRange( Value( 0 ), Value( 1.57 ) ) )
pSpin:Init( fRange( Value( -1.2 ), Value( 1.2 ) ) )
pColor:Init( fPick( Color( 1.0, 0.95, 0.8, 1 ), Color( 1.0, 0.85, 0.5, 1 ), Color( 0.85, 0.95, 1.0, 1 ) ) )
pScale:Init( 0 )

pAge:Anim( pAge + fTimeScale( 1 ) )
pAngle:Anim( pAngle + fTimeScale( pSpin ) )
pUp:Anim( f2dRotation( pAngle ) )
pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
-- Swell to full size in the first third of the life, then shrink away.
pScale:Anim( fFade( pAge / pLife, 0, 0.35, 1, 0.65, 0 ) * pSize )
Anim( fExpire( fGreater( pAge, pLife ) ) )

local winks = NewParticleGenerator()
local extra = NewParticleGenerator()

function Update( seconds )
    local ms = seconds * 1000
    local n = winks( 12, ms )
    if gStarsActive then
        n = n + extra( 12, ms )
    end
    if n > 0 then
        CreateParticles( n )
    end
end
