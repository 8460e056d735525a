-- The second chair upgrade: a wider amethyst and gold puff around the seat ("dLocus").

SetTexture( "animations/fluidfx/mainscreen/sparkle" )
SetBlendMode( kBlendAdditiveAlpha )

pAge = Allocate( 1 )    -- seconds since the burst
pLife = Allocate( 1 )   -- seconds it lasts
pSize = Allocate( 1 )   -- its largest scale
pVelocity = Allocate( 2 ) -- pixels per second
SetNumParticles( 34 )

pPosition:Init( dLocus + Vec2( 0, -20 ) )
pAge:Init( 0 )
pLife:Init( fRange( Value( 0.5 ), Value( 0.9 ) ) )
pSize:Init( fRange( Value( 0.5 ), Value( 1.0 ) ) )
pVelocity:Init( fRange( Vec2( -170, -140 ), Vec2( 170, 90 ) ) )
pColor:Init( fPick( Color( 0.55, 0.27, 0.68, 1 ), Color( 0.91, 0.77, 0.43, 1 ), Color( 1, 1, 1, 1 ) ) )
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
