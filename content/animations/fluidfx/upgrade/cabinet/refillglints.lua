-- Glints that wink across a showcase's glass when its stands are filled again: they appear over the
-- glass ("dLocus" is its middle), swell, turn and fade, for a little under a second.

SetTexture( "animations/fluidfx/mainscreen/sparkle" )
SetBlendMode( kBlendAdditiveAlpha )

pAge = Allocate( 1 )    -- seconds since the glint appeared
pLife = Allocate( 1 )   -- seconds it lasts
pSize = Allocate( 1 )   -- its largest scale
pAngle = Allocate( 1 )  -- its turn, in radians
pSpin = Allocate( 1 )   -- radians per second
SetNumParticles( 40 )

pPosition:Init( dLocus + fRange( Vec2( -80, -26 ), Vec2( 80, 26 ) ) )
pAge:Init( 0 )
pLife:Init( fRange( Value( 0.4 ), Value( 0.8 ) ) )
pSize:Init( fRange( Value( 0.4 ), Value( 0.9 ) ) )
pAngle:Init( fRange( Value( 0 ), Value( 1.57 ) ) )
pSpin:Init( fRange( Value( -1.5 ), Value( 1.5 ) ) )
pColor:Init( fPick( Color( 1, 1, 1, 1 ), Color( 1, 0.9, 0.6, 1 ), Color( 0.8, 0.9, 1, 1 ) ) )
pScale:Init( 0 )

pAge:Anim( pAge + fTimeScale( 1 ) )
pAngle:Anim( pAngle + fTimeScale( pSpin ) )
pUp:Anim( f2dRotation( pAngle ) )
pScale:Anim( fFade( pAge / pLife, 0, 0.3, 1, 0.7, 0 ) * pSize )
Anim( fExpire( fGreater( pAge, pLife ) ) )

local glints = NewParticleGenerator()
local winking = NewTimeout( 0.8 )

function Update( seconds )
    if winking( seconds ) then
        return
    end
    local n = glints( 45, seconds * 1000 )
    if n > 0 then
        CreateParticles( n )
    end
end
