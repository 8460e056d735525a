-- A patience charm settling on a customer: rose hearts-dust rises from her ("dLocus") and fades
-- within the second the game shows it.

SetTexture( "animations/fluidfx/mainscreen/sparkle" )
SetBlendMode( kBlendAdditiveAlpha )

pAge = Allocate( 1 )    -- seconds since the burst
pLife = Allocate( 1 )   -- seconds it lasts
pSize = Allocate( 1 )   -- its largest scale
pVelocity = Allocate( 2 ) -- pixels per second
SetNumParticles( 30 )

pPosition:Init( dLocus + Vec2( 0, -40 ) )
pAge:Init( 0 )
pLife:Init( fRange( Value( 0.5 ), Value( 0.9 ) ) )
pSize:Init( fRange( Value( 0.5 ), Value( 1.0 ) ) )
pVelocity:Init( fRange( Vec2( -120, -200 ), Vec2( 120, 60 ) ) )
pColor:Init( fPick( Color( 0.70, 0.14, 0.29, 1 ), Color( 0.93, 0.45, 0.56, 1 ), Color( 1, 1, 1, 1 ) ) )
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
