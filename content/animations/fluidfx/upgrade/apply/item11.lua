-- A silver stand going into a showcase: silver glints spill over its glass ("dLocus") for a second.

SetTexture( "animations/fluidfx/mainscreen/sparkle" )
SetBlendMode( kBlendAdditiveAlpha )

pAge = Allocate( 1 )    -- seconds since the burst
pLife = Allocate( 1 )   -- seconds it lasts
pSize = Allocate( 1 )   -- its largest scale
pVelocity = Allocate( 2 ) -- pixels per second
SetNumParticles( 40 )

pPosition:Init( dLocus + Vec2( 0, 0 ) )
pAge:Init( 0 )
pLife:Init( fRange( Value( 0.5 ), Value( 0.9 ) ) )
pSize:Init( fRange( Value( 0.5 ), Value( 1.0 ) ) )
pVelocity:Init( fRange( Vec2( -190, -150 ), Vec2( 190, 100 ) ) )
pColor:Init( fPick( Color( 0.80, 0.82, 0.86, 1 ), Color( 0.62, 0.66, 0.74, 1 ), Color( 1, 1, 1, 1 ) ) )
pScale:Init( 0 )

pAge:Anim( pAge + fTimeScale( 1 ) )
pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
pScale:Anim( fFade( pAge / pLife, 0, 0.15, 1, 0.6, 0 ) * pSize )
Anim( fExpire( fGreater( pAge, pLife ) ) )

local burst = NewTimeout( 0.1 )

function Update( seconds )
    if burst( seconds ) then
        return
    end
    CreateParticles( 3 )
end
