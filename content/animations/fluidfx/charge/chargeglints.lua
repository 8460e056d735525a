-- A customer pays: a ring of gold glints bursts over the chair and settles, the till
-- ringing with it (charge.lua hangs it under the chair's charge sprite).

SetTexture( "animations/fluidfx/mainscreen/sparkle" )
SetBlendMode( kBlendAdditiveAlpha )

pAge = Allocate( 1 )    -- seconds since the glint flew out
pLife = Allocate( 1 )   -- seconds it lasts
pSize = Allocate( 1 )   -- its largest scale
pAngle = Allocate( 1 )  -- its turn, in radians
pSpin = Allocate( 1 )   -- radians per second
RequireVelocity()
SetNumParticles( 32 )

pPosition:Init( dLocus + fRange( Vec2( -6, -6 ), Vec2( 6, 6 ) ) )
pVelocity:Init( fRange( Vec2( -80, -90 ), Vec2( 80, 20 ) ) )
pAge:Init( 0 )
pLife:Init( fRange( Value( 0.5 ), Value( 0.9 ) ) )
pSize:Init( fRange( Value( 0.3 ), Value( 0.6 ) ) )
pAngle:Init( fRange( Value( 0 ), Value( 1.57 ) ) )
pSpin:Init( fRange( Value( -3 ), Value( 3 ) ) )
pColor:Init( fPick( Color( 1, 0.85, 0.4, 1 ), Color( 1, 0.95, 0.7, 1 ), Color( 0.95, 0.75, 0.3, 1 ) ) )
pScale:Init( 0 )

pAge:Anim( pAge + fTimeScale( 1 ) )
pAngle:Anim( pAngle + fTimeScale( pSpin ) )
pUp:Anim( f2dRotation( pAngle ) )
pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
pScale:Anim( fFade( pAge / pLife, 0, 0.15, 1, 0.7, 0 ) * pSize )
Anim( fExpire( fGreater( pAge, pLife ) ) )

local burst = true

function Update( seconds )
    if burst then
        burst = false
        CreateParticles( 32 )
    end
end
