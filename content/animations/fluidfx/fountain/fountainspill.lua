-- Water spilling over the front of the fountain's shell bowl: drops leave the rim (an ellipse of
-- 38 by 5 pixels round "dLocus", the bowl's middle), slip outwards and fall about 40 pixels into
-- the pool, where they end.

SetTexture( "animations/fluidfx/fountain/droplet" )
SetBlendMode( kBlendNormal )

pAngle = Allocate( 1 )   -- where on the rim the drop leaves, in radians (0 to pi is the front)
RequireVelocity()
SetNumParticles( 200 )
SetUpGravity( 240 )

pAngle:Init( fRange( Value( 0.15 ), Value( 2.99 ) ) )
pPosition:Init( dLocus + fVec( f2dRotation( pAngle )[1] * Value( 38 ), f2dRotation( pAngle )[2] * Value( 5 ) ) )
pVelocity:Init( fVec( f2dRotation( pAngle )[1] * Value( 10 ), Value( 4 ) ) )
pColor:Init( fPick( Color( 0.85, 0.98, 1, 0.7 ), Color( 0.7, 0.92, 0.94, 0.6 ) ) )
pScale:Init( fRange( Value( 0.25 ), Value( 0.4 ) ) )

pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
-- In the pool.
Anim( fExpire( fGreater( pPosition[2], dLocus[2] + 40 ) ) )

local spill = NewParticleGenerator()

function Update( seconds )
    local n = spill( 150, seconds * 1000 )
    if n > 0 then
        CreateParticles( n )
    end
end
