-- Ruby and gold glints trickle down from the top edge ("dLocus") in a narrow column, where the
-- thief's rope is about to drop, and fade as they fall: something is coming down there.

SetTexture( "animations/fluidfx/mainscreen/sparkle" )
SetBlendMode( kBlendAdditiveAlpha )

pAge = Allocate( 1 )    -- seconds since the glint appeared
pLife = Allocate( 1 )   -- seconds it lasts
pSize = Allocate( 1 )   -- its largest scale
pAngle = Allocate( 1 )  -- its turn, in radians
pSpin = Allocate( 1 )   -- radians per second
RequireVelocity()
SetNumParticles( 60 )

pPosition:Init( dLocus + fRange( Vec2( -18, 0 ), Vec2( 18, 12 ) ) )
pVelocity:Init( fRange( Vec2( -6, 40 ), Vec2( 6, 90 ) ) )
pAge:Init( 0 )
pLife:Init( fRange( Value( 0.9 ), Value( 1.6 ) ) )
pSize:Init( fRange( Value( 0.4 ), Value( 0.8 ) ) )
pAngle:Init( fRange( Value( 0 ), Value( 1.57 ) ) )
pSpin:Init( fRange( Value( -2 ), Value( 2 ) ) )
pColor:Init( fPick( Color( 0.86, 0.12, 0.24, 1 ), Color( 1, 0.35, 0.4, 1 ), Color( 1, 0.85, 0.5, 1 ) ) )
pScale:Init( 0 )

pAge:Anim( pAge + fTimeScale( 1 ) )
pAngle:Anim( pAngle + fTimeScale( pSpin ) )
pUp:Anim( f2dRotation( pAngle ) )
pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
pScale:Anim( fFade( pAge / pLife, 0, 0.2, 1, 0.7, 0 ) * pSize )
Anim( fExpire( fGreater( pAge, pLife ) ) )

local glints = NewParticleGenerator()

function Update( seconds )
    local n = glints( 36, seconds * 1000 )
    if n > 0 then
        CreateParticles( n )
    end
end
