-- Gold glints gather into a newly won star: in its first half second a ring of glints appears
-- round the star ("dLocus", its middle), each flies in towards it, turning and shrinking, and a few
-- more twinkle on the star afterwards until the game takes the effect away.

SetTexture( "animations/fluidfx/star/glint" )
SetBlendMode( kBlendAdditiveAlpha )

pAge = Allocate( 1 )      -- seconds since the glint appeared
pLife = Allocate( 1 )     -- seconds it lives
pSize = Allocate( 1 )     -- its largest scale
pAngle = Allocate( 1 )    -- its turn, in radians
pSpin = Allocate( 1 )     -- radians per second
pStart = Allocate( 2 )    -- where it appeared
RequireVelocity()
SetNumParticles( 48 )

-- A ring about 30 pixels out, drawn in towards the middle over the glint's life.
pStart:Init( dLocus + fRange( Vec2( -34, -34 ), Vec2( 34, 34 ) ) )
pPosition:Init( pStart )
pAge:Init( 0 )
pLife:Init( fRange( Value( 0.45 ), Value( 0.8 ) ) )
pSize:Init( fRange( Value( 0.4 ), Value( 0.9 ) ) )
pAngle:Init( fRange( Value( 0 ), Value( 1.57 ) ) )
pSpin:Init( fRange( Value( -4 ), Value( 4 ) ) )
pColor:Init( fPick( Color( 1.0, 0.93, 0.7, 1 ), Color( 1.0, 0.8, 0.4, 1 ), Color( 1.0, 1.0, 0.9, 1 ) ) )
pScale:Init( 0 )

pAge:Anim( pAge + fTimeScale( 1 ) )
pAngle:Anim( pAngle + fTimeScale( pSpin ) )
pUp:Anim( f2dRotation( pAngle ) )
pPosition:Anim( pStart + ( dLocus - pStart ) * fFade( pAge / pLife, 0, 1, 1 ) )
pScale:Anim( fFade( pAge / pLife, 0, 0.3, 1, 0.7, 0.2 ) * pSize )
Anim( fExpire( fGreater( pAge, pLife ) ) )

local gather = NewTimeout( 0.5 )
local ring = NewParticleGenerator()
local twinkle = NewParticleGenerator()
local gathered = false

function Update( seconds )
    local ms = seconds * 1000
    local n
    if not gathered then
        n = ring( 60, ms )
        gathered = gather( seconds )
    else
        n = twinkle( 6, ms )
    end
    if n > 0 then
        CreateParticles( n )
    end
end
