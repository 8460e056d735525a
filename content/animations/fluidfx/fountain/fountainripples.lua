-- Rings on the fountain's pool: where the spilled water falls round the pedestal ("dLocus" is the
-- pool's middle), rings open, grow and fade, with the odd one further out.

SetTexture( "animations/fluidfx/fountain/ripple" )
SetBlendMode( kBlendAdditiveAlpha )

pAge = Allocate( 1 )    -- seconds since the ring opened
pLife = Allocate( 1 )   -- seconds it lasts
pSize = Allocate( 1 )   -- its largest scale
SetNumParticles( 24 )

pPosition:Init( dLocus + fPick( fRange( Vec2( -44, -8 ), Vec2( 44, 8 ) ), fRange( Vec2( -80, -14 ), Vec2( 80, 16 ) ) ) )
pAge:Init( 0 )
pLife:Init( fRange( Value( 1.2 ), Value( 2 ) ) )
pSize:Init( fRange( Value( 0.5 ), Value( 0.9 ) ) )
pColor:Init( Color( 0.85, 1, 1, 0 ) )
pScale:Init( 0 )

pAge:Anim( pAge + fTimeScale( 1 ) )
pScale:Anim( fFade( pAge / pLife, 0.2, 1, 1 ) * pSize )
pColor:Anim( fFade( pAge / pLife, Color( 0.85, 1, 1, 0 ), 0.15, Color( 0.85, 1, 1, 0.55 ), 0.85, Color( 0.85, 1, 1, 0 ) ) )
Anim( fExpire( fGreater( pAge, pLife ) ) )

local rings = NewParticleGenerator()

function Update( seconds )
    local n = rings( 7, seconds * 1000 )
    if n > 0 then
        CreateParticles( n )
    end
end
