-- A showcase being fitted with a new stand: bronze and gold motes rise over it ("dLocus") for as
-- long as the work lasts.

SetTexture( "animations/fluidfx/mainscreen/sparkle" )
SetBlendMode( kBlendAdditiveAlpha )

pAge = Allocate( 1 )    -- seconds since the mote appeared
pLife = Allocate( 1 )   -- seconds it lasts
pSize = Allocate( 1 )   -- its largest scale
pVelocity = Allocate( 2 ) -- pixels per second
SetNumParticles( 40 )

pPosition:Init( dLocus + fRange( Vec2( -60, -40 ), Vec2( 60, 40 ) ) )
pAge:Init( 0 )
pLife:Init( fRange( Value( 0.8 ), Value( 1.4 ) ) )
pSize:Init( fRange( Value( 0.4 ), Value( 0.8 ) ) )
pVelocity:Init( fRange( Vec2( -10, -40 ), Vec2( 10, -20 ) ) )
pColor:Init( fPick( Color( 0.80, 0.50, 0.20, 1 ), Color( 0.98, 0.91, 0.69, 1 ) ) )
pScale:Init( 0 )

pAge:Anim( pAge + fTimeScale( 1 ) )
pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
pScale:Anim( fFade( pAge / pLife, 0, 0.4, 1, 0.6, 0 ) * pSize )
Anim( fExpire( fGreater( pAge, pLife ) ) )

local motes = NewParticleGenerator()

function Update( seconds )
    local n = motes( 30, seconds * 1000 )
    if n > 0 then
        CreateParticles( n )
    end
end
