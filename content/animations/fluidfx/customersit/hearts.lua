-- A customer's patience meter gains half hearts: a puff of small rose sparks rises from the meter
-- ("fx_hearts_increment") and fades within a second, when the customer removes the effect.

SetTexture( "animations/fluidfx/customersit/spark" )
SetBlendMode( kBlendAdditiveAlpha )

pAge = Allocate( 1 )    -- seconds since the spark rose
pLife = Allocate( 1 )   -- seconds it lasts
pSize = Allocate( 1 )   -- its largest scale
RequireVelocity()
SetNumParticles( 24 )

pPosition:Init( dLocus + fRange( Vec2( -10, -8 ), Vec2( 10, 8 ) ) )
pVelocity:Init( fRange( Vec2( -14, -60 ), Vec2( 14, -30 ) ) )
pAge:Init( 0 )
pLife:Init( fRange( Value( 0.5 ), Value( 0.9 ) ) )
pSize:Init( fRange( Value( 0.4 ), Value( 0.8 ) ) )
pColor:Init( fPick( Color( 1, 0.45, 0.6, 1 ), Color( 1, 0.6, 0.75, 1 ), Color( 0.95, 0.3, 0.45, 1 ) ) )
pScale:Init( 0 )

pAge:Anim( pAge + fTimeScale( 1 ) )
pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
pScale:Anim( fFade( pAge / pLife, 0, 0.2, 1, 0.7, 0 ) * pSize )
Anim( fExpire( fGreater( pAge, pLife ) ) )

local sparks = NewParticleGenerator()
local rising = NewTimeout( 0.3 )

function Update( seconds )
    if rising( seconds ) then
        return
    end
    local n = sparks( 60, seconds * 1000 )
    if n > 0 then
        CreateParticles( n )
    end
end
