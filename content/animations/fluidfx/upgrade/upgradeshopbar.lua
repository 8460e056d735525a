-- A purchase lands in the bar: a burst of gold glints rises out of the slot's well and fades. The
-- effect sprite stands on the slot ("dLocus"); the shop sets gNumParticles (and the count) when it
-- starts the effect and takes the effect away after two seconds.

gNumParticles = gNumParticles or 30

SetTexture( "animations/fluidfx/mainscreen/sparkle" )
SetBlendMode( kBlendAdditiveAlpha )

pAge = Allocate( 1 )    -- seconds since the glint appeared
pLife = Allocate( 1 )   -- seconds it lives
pSize = Allocate( 1 )   -- its largest scale
pAngle = Allocate( 1 )  -- its turn, in radians
pSpin = Allocate( 1 )   -- radians per second
RequireVelocity()
SetNumParticles( gNumParticles )
-- A light pull back down, so that the glints slow as they rise.
SetUpGravity( 90 )

-- Out of the well's rim, upwards and outwards.
pPosition:Init( dLocus + fRange( Vec2( -24, -10 ), Vec2( 24, 18 ) ) )
pVelocity:Init( fRange( Vec2( -50, -150 ), Vec2( 50, -60 ) ) )
pAge:Init( 0 )
pLife:Init( fRange( Value( 0.6 ), Value( 1.2 ) ) )
pSize:Init( fRange( Value( 0.4 ), Value( 0.9 ) ) )
pAngle:Init( fRange( Value( 0 ), Value( 1.57 ) ) )
pSpin:Init( fRange( Value( -3 ), Value( 3 ) ) )
pColor:Init( fPick( Color( 1.0, 0.9, 0.55, 1 ), Color( 0.98, 0.8, 0.4, 1 ), Color( 1.0, 0.97, 0.85, 1 ) ) )
pScale:Init( 0 )

pAge:Anim( pAge + fTimeScale( 1 ) )
pAngle:Anim( pAngle + fTimeScale( pSpin ) )
pUp:Anim( f2dRotation( pAngle ) )
pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
-- Swell quickly, then shrink away over the rest of the life.
pScale:Anim( fFade( pAge / pLife, 0, 0.2, 1, 0.8, 0 ) * pSize )
Anim( fExpire( fGreater( pAge, pLife ) ) )

local burst = false

function Update( seconds )
    -- All at once, on the first update: one burst per purchase.
    if not burst then
        burst = true
        CreateParticles( gNumParticles )
    end
end
