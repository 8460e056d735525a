-- The glow on the shopkeeper while a speed boost is dragged from the shop: soft gold motes that
-- circle slowly around her middle ("dLocus") and fade in and out, until the drag ends.

SetTexture( "animations/fluidfx/mainscreen/sparkle" )
SetBlendMode( kBlendAdditiveAlpha )

pAge = Allocate( 1 )    -- seconds since the mote appeared
pLife = Allocate( 1 )   -- seconds it lasts
pSize = Allocate( 1 )   -- its largest scale
pAngle = Allocate( 1 )  -- its turn, in radians
pSpin = Allocate( 1 )   -- radians per second
SetNumParticles( 30 )

pPosition:Init( dLocus + fRange( Vec2( -36, -60 ), Vec2( 36, 60 ) ) )
pAge:Init( 0 )
pLife:Init( fRange( Value( 0.8 ), Value( 1.4 ) ) )
pSize:Init( fRange( Value( 0.5 ), Value( 0.9 ) ) )
pAngle:Init( fRange( Value( 0 ), Value( 1.57 ) ) )
pSpin:Init( fRange( Value( -1 ), Value( 1 ) ) )
pColor:Init( fPick( Color( 0.98, 0.91, 0.69, 1 ), Color( 0.79, 0.59, 0.23, 1 ) ) )
pScale:Init( 0 )

pAge:Anim( pAge + fTimeScale( 1 ) )
pAngle:Anim( pAngle + fTimeScale( pSpin ) )
pUp:Anim( f2dRotation( pAngle ) )
pScale:Anim( fFade( pAge / pLife, 0, 0.4, 1, 0.6, 0 ) * pSize )
Anim( fExpire( fGreater( pAge, pLife ) ) )

local motes = NewParticleGenerator()

function Update( seconds )
    local n = motes( 20, seconds * 1000 )
    if n > 0 then
        CreateParticles( n )
    end
end
