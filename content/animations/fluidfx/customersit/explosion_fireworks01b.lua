-- A customer sitting down on an upgraded chair, second part: a round burst of glints over the
-- customer's head ("dLocus", "fx_seat2") that opens, twinkles and fades. One burst; the table
-- removes the effect after two seconds.

SetTexture( "animations/fluidfx/mainscreen/sparkle" )
SetBlendMode( kBlendAdditiveAlpha )

pAge = Allocate( 1 )    -- seconds since the burst
pLife = Allocate( 1 )   -- seconds the glint lasts
pSize = Allocate( 1 )   -- its largest scale
RequireVelocity()
SetNumParticles( 40 )

pPosition:Init( dLocus )
pVelocity:Init( f2dRadius( fRange( Value( 40 ), Value( 120 ) ) ) )
pAge:Init( 0 )
pLife:Init( fRange( Value( 0.6 ), Value( 1.1 ) ) )
pSize:Init( fRange( Value( 0.3 ), Value( 0.6 ) ) )
pColor:Init( fPick( Color( 1, 0.95, 0.75, 1 ), Color( 1, 0.7, 0.8, 1 ), Color( 0.8, 0.9, 1, 1 ) ) )
pScale:Init( 0 )

pAge:Anim( pAge + fTimeScale( 1 ) )
-- The burst slows as it opens.
pVelocity:Anim( pVelocity * fFade( pAge, Value( 1 ), 0.5, Value( 0.96 ) ) )
pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
pScale:Anim( fFade( pAge / pLife, 0, 0.2, 1, 0.8, 0 ) * pSize )
Anim( fExpire( fGreater( pAge, pLife ) ) )

local fired = false

function Update( seconds )
    if not fired then
        fired = true
        CreateParticles( 32 )
    end
end
