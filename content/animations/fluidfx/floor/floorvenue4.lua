-- Venue 4's floor light: the chandeliers' crystals scatter little glints of coloured light over the
-- polished parquet; each one swells, turns a little and fades where it fell, as if the crystals
-- swayed. The effect sprite stands in the middle of the floor ("dLocus"); the glints appear within
-- about 440 by 240 pixels of it.

SetTexture( "animations/fluidfx/mainscreen/sparkle" )
SetBlendMode( kBlendAdditiveAlpha )

pAge = Allocate( 1 )    -- seconds since the glint appeared
pLife = Allocate( 1 )   -- seconds it lasts
pSize = Allocate( 1 )   -- its largest scale
pAngle = Allocate( 1 )  -- its turn, in radians
pSpin = Allocate( 1 )   -- radians per second
pTint = Allocate( 4 )   -- the colour the crystal split from the candlelight
RequireVelocity()
SetNumParticles( 40 )

pPosition:Init( dLocus + fRange( Vec2( -440, -240 ), Vec2( 440, 240 ) ) )
pVelocity:Init( fRange( Vec2( -3, -2 ), Vec2( 3, 2 ) ) )
pAge:Init( 0 )
pLife:Init( fRange( Value( 1.2 ), Value( 2.6 ) ) )
pSize:Init( fRange( Value( 0.5 ), Value( 1.2 ) ) )
pAngle:Init( fRange( Value( 0 ), Value( 1.57 ) ) )
pSpin:Init( fRange( Value( -0.6 ), Value( 0.6 ) ) )
pTint:Init( fPick( Color( 1, 0.95, 0.8, 1 ), Color( 1, 0.55, 0.65, 1 ), Color( 0.6, 0.75, 1, 1 ), Color( 0.6, 1, 0.8, 1 ) ) )
pColor:Init( Color( 0, 0, 0, 0 ) )
pScale:Init( 0 )

pAge:Anim( pAge + fTimeScale( 1 ) )
pAngle:Anim( pAngle + fTimeScale( pSpin ) )
pUp:Anim( f2dRotation( pAngle ) )
pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
pScale:Anim( fFade( pAge / pLife, 0.2, 0.4, 1, 0.6, 0.3 ) * pSize )
-- Soft on the wood: at most some four fifths of the glint's strength.
pColor:Anim( pTint * fFade( pAge / pLife, 0, 0.4, 0.8, 0.6, 0 ) )
Anim( fExpire( fGreater( pAge, pLife ) ) )

local glints = NewParticleGenerator()
local started = false

function Update( seconds )
    -- Some glints are there from the start.
    if not started then
        started = true
        CreateParticles( 12 )
    end
    local n = glints( 9, seconds * 1000 )
    if n > 0 then
        CreateParticles( n )
    end
end
