-- The fountain's jet: drops leave the finial ("dLocus") upwards, rise some 60 pixels, spread into a
-- plume and fall back into the shell bowl 18 pixels below the finial, where they end.

SetTexture( "animations/fluidfx/fountain/droplet" )
SetBlendMode( kBlendNormal )

pAge = Allocate( 1 )   -- seconds since the drop left the finial
RequireVelocity()
SetNumParticles( 200 )
SetUpGravity( 300 )

pPosition:Init( dLocus + fRange( Vec2( -1.5, 0 ), Vec2( 1.5, 0 ) ) )
pVelocity:Init( fRange( Vec2( -26, -210 ), Vec2( 26, -180 ) ) )
pAge:Init( 0 )
pColor:Init( fPick( Color( 0.92, 1, 1, 0.9 ), Color( 0.78, 0.95, 0.96, 0.85 ), Color( 1, 1, 1, 0.95 ) ) )
pScale:Init( fRange( Value( 0.3 ), Value( 0.55 ) ) )

pAge:Anim( pAge + fTimeScale( 1 ) )
pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
-- The drops thin out as they fall.
pColor:Anim( fFade( pAge, Color( 0.95, 1, 1, 0.95 ), 0.7, Color( 0.9, 1, 1, 0.85 ), 0.7, Color( 0.8, 0.96, 0.98, 0.45 ) ) )
-- Back in the bowl.
Anim( fExpire( fGreater( pPosition[2], dLocus[2] + 18 ) ) )

local jet = NewParticleGenerator()

function Update( seconds )
    local n = jet( 120, seconds * 1000 )
    if n > 0 then
        CreateParticles( n )
    end
end
