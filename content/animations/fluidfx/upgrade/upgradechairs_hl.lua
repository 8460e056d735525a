-- The glow on a chair that a dragged chair upgrade would raise: amethyst motes drift up around the
-- seat ("dLocus") until the drag ends.

SetTexture( "animations/fluidfx/mainscreen/sparkle" )
SetBlendMode( kBlendAdditiveAlpha )

pAge = Allocate( 1 )    -- seconds since the mote appeared
pLife = Allocate( 1 )   -- seconds it lasts
pSize = Allocate( 1 )   -- its largest scale
pVelocity = Allocate( 2 ) -- pixels per second
SetNumParticles( 24 )

pPosition:Init( dLocus + fRange( Vec2( -26, -30 ), Vec2( 26, 30 ) ) )
pAge:Init( 0 )
pLife:Init( fRange( Value( 0.8 ), Value( 1.4 ) ) )
pSize:Init( fRange( Value( 0.4 ), Value( 0.7 ) ) )
pVelocity:Init( fRange( Vec2( -10, -20 ), Vec2( 10, -8 ) ) )
pColor:Init( fPick( Color( 0.55, 0.27, 0.68, 1 ), Color( 0.82, 0.66, 0.90, 1 ) ) )
pScale:Init( 0 )

pAge:Anim( pAge + fTimeScale( 1 ) )
pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
pScale:Anim( fFade( pAge / pLife, 0, 0.4, 1, 0.6, 0 ) * pSize )
Anim( fExpire( fGreater( pAge, pLife ) ) )

local motes = NewParticleGenerator()

function Update( seconds )
    local n = motes( 18, seconds * 1000 )
    if n > 0 then
        CreateParticles( n )
    end
end
