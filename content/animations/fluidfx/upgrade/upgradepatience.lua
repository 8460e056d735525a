-- A customer's hearts filling up again: rose motes rise around her ("dLocus") for a moment.

SetTexture( "animations/fluidfx/mainscreen/sparkle" )
SetBlendMode( kBlendAdditiveAlpha )

pAge = Allocate( 1 )    -- seconds since the mote appeared
pLife = Allocate( 1 )   -- seconds it lasts
pSize = Allocate( 1 )   -- its largest scale
pVelocity = Allocate( 2 ) -- pixels per second
SetNumParticles( 24 )

pPosition:Init( dLocus + fRange( Vec2( -24, -40 ), Vec2( 24, 40 ) ) )
pAge:Init( 0 )
pLife:Init( fRange( Value( 0.8 ), Value( 1.4 ) ) )
pSize:Init( fRange( Value( 0.4 ), Value( 0.7 ) ) )
pVelocity:Init( fRange( Vec2( -10, -60 ), Vec2( 10, -30 ) ) )
pColor:Init( fPick( Color( 0.70, 0.14, 0.29, 1 ), Color( 0.93, 0.45, 0.56, 1 ) ) )
pScale:Init( 0 )

pAge:Anim( pAge + fTimeScale( 1 ) )
pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
pScale:Anim( fFade( pAge / pLife, 0, 0.4, 1, 0.6, 0 ) * pSize )
Anim( fExpire( fGreater( pAge, pLife ) ) )

local motes = NewParticleGenerator()

function Update( seconds )
    local n = motes( 24, seconds * 1000 )
    if n > 0 then
        CreateParticles( n )
    end
end
