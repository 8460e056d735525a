-- A customer sitting down on an upgraded chair, first part: a fan of sparks shot up and to the right
-- from the effect's place ("dLocus", "fx_seat1", low on the customer's left), arcing over and falling
-- away in gold, ruby and emerald. One burst; the table removes the effect after two seconds.

SetTexture( "animations/fluidfx/customersit/spark" )
SetBlendMode( kBlendAdditiveAlpha )

pAge = Allocate( 1 )   -- seconds since the spark left
pLife = Allocate( 1 )  -- seconds it burns
RequireVelocity()
SetNumParticles( 48 )
SetUpGravity( 260 )

pPosition:Init( dLocus + fRange( Vec2( -4, -4 ), Vec2( 4, 4 ) ) )
pVelocity:Init( fRange( Vec2( 20, -260 ), Vec2( 150, -150 ) ) )
pAge:Init( 0 )
pLife:Init( fRange( Value( 0.8 ), Value( 1.4 ) ) )
pColor:Init( fPick( Color( 1, 0.85, 0.45, 1 ), Color( 1, 0.45, 0.55, 1 ), Color( 0.45, 1, 0.75, 1 ) ) )
pScale:Init( fRange( Value( 0.5 ), Value( 0.9 ) ) )

pAge:Anim( pAge + fTimeScale( 1 ) )
pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
pColor:Anim( pColor * fFade( pAge / pLife, Color( 1, 1, 1, 1 ), 0.6, Color( 1, 1, 1, 0.9 ), 0.4, Color( 1, 1, 1, 0 ) ) )
Anim( fExpire( fGreater( pAge, pLife ) ) )

local fired = false

function Update( seconds )
    if not fired then
        fired = true
        CreateParticles( 40 )
    end
end
