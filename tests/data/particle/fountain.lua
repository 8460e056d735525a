-- A fountain of sparks for the particle capture test: thrown upwards, pulled down by gravity,
-- fading from yellow through orange to transparent red over 1.2 seconds.
SetTexture("spark.png")
SetBlendMode(kBlendNormal)

-- Every member is allocated before the records are laid out.
pAge = Allocate(1)
SetUpGravity(240)
SetNumParticles(256)

pPosition:Init(f2dRadius(6))
pVelocity:Init(fRange(Vec2(-70, -220), Vec2(70, -150)))
pScale:Init(fRange(Value(0.6), Value(1.2)))
pColor:Init(Color(1, 0.95, 0.4, 1))

pPosition:Anim(pPosition + fTimeScale(pVelocity))
pAge:Anim(pAge + fAge())
pColor:Anim(fFade(pAge, Color(1, 0.95, 0.4, 1), 500, Color(1, 0.5, 0.1, 0.8), 700, Color(0.7, 0.1, 0.1, 0)))
Anim(fExpire(fGreater(pAge, 1200)))

local rate = NewParticleGenerator()

function Update(seconds)
    CreateParticles(rate(150, seconds * 1000))
end
