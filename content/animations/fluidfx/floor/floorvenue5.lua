-- Venue 5's floor light: the sun through the hall's tall windows lifts motes of golden dust from the
-- marble; each one glimmers, rises slowly and fades. The effect sprite stands in the middle of the
-- floor ("dLocus"); the motes appear within about 460 by 260 pixels of it.

SetTexture( "animations/fluidfx/mainscreen/sparkle" )
-- Drawn over, not added: added light would vanish on the pale marble.
SetBlendMode( kBlendNormal )

pAge = Allocate( 1 )    -- seconds since the mote rose
pLife = Allocate( 1 )   -- seconds it lasts
pSize = Allocate( 1 )   -- its largest scale
pAngle = Allocate( 1 )  -- its turn, in radians
pSpin = Allocate( 1 )   -- radians per second
pTint = Allocate( 4 )   -- pale or deep gold
RequireVelocity()
SetNumParticles( 48 )

pPosition:Init( dLocus + fRange( Vec2( -460, -260 ), Vec2( 460, 260 ) ) )
-- The warm air carries the dust upwards and a little towards the windows' side.
pVelocity:Init( fRange( Vec2( -5, -16 ), Vec2( 3, -6 ) ) )
pAge:Init( 0 )
pLife:Init( fRange( Value( 2.5 ), Value( 4.5 ) ) )
pSize:Init( fRange( Value( 0.3 ), Value( 0.75 ) ) )
pAngle:Init( fRange( Value( 0 ), Value( 1.57 ) ) )
pSpin:Init( fRange( Value( -0.8 ), Value( 0.8 ) ) )
pTint:Init( fPick( Color( 1, 0.8, 0.3, 1 ), Color( 0.95, 0.68, 0.22, 1 ), Color( 1, 0.9, 0.55, 1 ) ) )
pColor:Init( Color( 0, 0, 0, 0 ) )
pScale:Init( 0 )

pAge:Anim( pAge + fTimeScale( 1 ) )
pAngle:Anim( pAngle + fTimeScale( pSpin ) )
pUp:Anim( f2dRotation( pAngle ) )
pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
pScale:Anim( fFade( pAge / pLife, 0.3, 0.3, 1, 0.7, 0.5 ) * pSize )
pColor:Anim( pTint * fFade( pAge / pLife, 0, 0.3, 0.85, 0.7, 0 ) )
Anim( fExpire( fGreater( pAge, pLife ) ) )

local motes = NewParticleGenerator()
local started = false

function Update( seconds )
    -- Some dust is in the air from the start.
    if not started then
        started = true
        CreateParticles( 16 )
    end
    local n = motes( 10, seconds * 1000 )
    if n > 0 then
        CreateParticles( n )
    end
end
