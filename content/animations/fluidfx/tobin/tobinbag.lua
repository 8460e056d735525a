-- The assistant takes a customer's bag: a shower of gold glints rises from his hands ("dLocus",
-- "fx_tobin") and fades, the bag's jewels counted into the day's takings. It sparkles for a second;
-- the assistant removes the effect after three.

SetTexture( "animations/fluidfx/mainscreen/sparkle" )
SetBlendMode( kBlendAdditiveAlpha )

pAge = Allocate( 1 )    -- seconds since the glint rose
pLife = Allocate( 1 )   -- seconds it lasts
pSize = Allocate( 1 )   -- its largest scale
pAngle = Allocate( 1 )  -- its turn, in radians
pSpin = Allocate( 1 )   -- radians per second
RequireVelocity()
SetNumParticles( 48 )

pPosition:Init( dLocus + fRange( Vec2( -24, -6 ), Vec2( 24, 6 ) ) )
pVelocity:Init( fRange( Vec2( -18, -70 ), Vec2( 18, -35 ) ) )
pAge:Init( 0 )
pLife:Init( fRange( Value( 0.7 ), Value( 1.3 ) ) )
pSize:Init( fRange( Value( 0.3 ), Value( 0.7 ) ) )
pAngle:Init( fRange( Value( 0 ), Value( 1.57 ) ) )
pSpin:Init( fRange( Value( -2 ), Value( 2 ) ) )
pColor:Init( fPick( Color( 1, 0.9, 0.55, 1 ), Color( 1, 0.8, 0.4, 1 ), Color( 1, 0.97, 0.85, 1 ) ) )
pScale:Init( 0 )

pAge:Anim( pAge + fTimeScale( 1 ) )
pAngle:Anim( pAngle + fTimeScale( pSpin ) )
pUp:Anim( f2dRotation( pAngle ) )
pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
pScale:Anim( fFade( pAge / pLife, 0, 0.25, 1, 0.75, 0 ) * pSize )
Anim( fExpire( fGreater( pAge, pLife ) ) )

local glints = NewParticleGenerator()
local showering = NewTimeout( 1 )

function Update( seconds )
    if showering( seconds ) then
        return
    end
    local n = glints( 40, seconds * 1000 )
    if n > 0 then
        CreateParticles( n )
    end
end
