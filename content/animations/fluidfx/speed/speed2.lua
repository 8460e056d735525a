-- A boosted shopkeeper's heels: ruby and gold sparks kick up, twice as many as the short boost behind her feet and drift up and away while
-- the boost lasts. Drawn behind her body, from her feet ("dLocus").

SetTexture( "animations/fluidfx/mainscreen/sparkle" )
SetBlendMode( kBlendAdditiveAlpha )

pAge = Allocate( 1 )    -- seconds since the spark left the floor
pLife = Allocate( 1 )   -- seconds it lasts
pSize = Allocate( 1 )   -- its largest scale
pVelocity = Allocate( 2 ) -- pixels per second
SetNumParticles( 40 )

pPosition:Init( dLocus + fRange( Vec2( -18, -6 ), Vec2( 18, 4 ) ) )
pAge:Init( 0 )
pLife:Init( fRange( Value( 0.3 ), Value( 0.6 ) ) )
pSize:Init( fRange( Value( 0.25 ), Value( 0.5 ) ) )
pVelocity:Init( fRange( Vec2( -30, -60 ), Vec2( 30, -20 ) ) )
pColor:Init( fPick( Color( 0.70, 0.14, 0.29, 1 ), Color( 0.91, 0.77, 0.43, 1 ), Color( 0.98, 0.91, 0.69, 1 ) ) )
pScale:Init( 0 )

pAge:Anim( pAge + fTimeScale( 1 ) )
pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
pScale:Anim( fFade( pAge / pLife, 0, 0.2, 1, 0.8, 0 ) * pSize )
Anim( fExpire( fGreater( pAge, pLife ) ) )

local sparks = NewParticleGenerator()

function Update( seconds )
    local n = sparks( 48, seconds * 1000 )
    if n > 0 then
        CreateParticles( n )
    end
end
