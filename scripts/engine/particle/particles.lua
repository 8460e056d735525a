-- The library every particle effect script sees. A particle system runs it once in each new Lua
-- state, after it has registered its own functions (Allocate, CompileParam, CreateParticles, the
-- f... node functions and the others) and made the empty table ParticleMemberMT.
--
-- Statements are trees of value nodes, tables {cmd = name, params = {...}}; CompileParameters turns
-- each tree into program steps, and the accumulate calls add them to the particles' initialisation
-- or animation program.

kBlendNormal = 0
kBlendOpaque = 1
kBlendAdditiveAlpha = 2
kBlendSubtractive = 3
kBlendMultiplicative = 4

-- The renderer option that holds the blend mode.
kBlendMode = "blendmode"

ValueMT = {}

-- A node of a statement. The new table passes through the global t.
function CreateValue(name, args)
    t = { cmd = name, params = args }
    setmetatable(t, ValueMT)
    return t
end

-- Arithmetic and comparisons on values and members build nodes. Lua turns the results of < and
-- <= into booleans, so statements compare with fLess, fLessEqual, fGreater and fGreaterEqual.
local function AddOperators(mt)
    mt.__add = function(a, b) return CreateValue("add", { a, b }) end
    mt.__sub = function(a, b) return CreateValue("sub", { a, b }) end
    mt.__mul = function(a, b) return CreateValue("mul", { a, b }) end
    mt.__div = function(a, b) return CreateValue("div", { a, b }) end
    mt.__unm = function(a) return CreateValue("unm", { a }) end
    mt.__lt = function(a, b) return CreateValue("lt", { a, b }) end
    mt.__le = function(a, b) return CreateValue("le", { a, b }) end
end

AddOperators(ValueMT)

-- value[k] is component k of a value.
ValueMT.__index = function(value, key)
    if type(key) == "number" then
        return CreateValue("vindex", { value, key })
    end
    return rawget(ValueMT, key)
end

AddOperators(ParticleMemberMT)

-- member[k] is component k of a particle member.
ParticleMemberMT.__index = function(member, key)
    if type(key) == "number" then
        local offset = GetParticleMemberParts(member)
        return CreateValue("index", { offset, key })
    end
    return rawget(ParticleMemberMT, key)
end

-- member:Init(value) sets the member of every new particle; member:Anim(value) sets it at every
-- update.
function ParticleMemberMT.Init(member, p)
    base, size = GetParticleMemberParts(member)
    CompileParameters({ CreateValue("assign", { p, base, size }) })
    AccumulateInitStream()
end

function ParticleMemberMT.Anim(member, p)
    base, size = GetParticleMemberParts(member)
    CompileParameters({ CreateValue("assign", { p, base, size }) })
    AccumulateAnimStream()
end

function fGreater(a, b)
    return fLess(b, a)
end

function fGreaterEqual(a, b)
    return fLessEqual(b, a)
end

-- A statement on no member (fExpire(...), fDebug(...)). Both run at every update: a global Init
-- statement joins the animation program too.
function Init(statement)
    CompileParameters({ statement })
    AccumulateAnimStream()
end

function Anim(statement)
    CompileParameters({ statement })
    AccumulateAnimStream()
end

-- Compiles the list's elements in order; answers their declared sizes.
function CompileParameters(list)
    local sizes = {}
    for i = 1, #list do
        sizes[i] = CompileParam(list[i])
    end
    return sizes
end

-- Creates n particles, then calls the effect's own Create.
function Spawn(n)
    CreateParticles(n)
    Create()
end

function Value(x)
    return setmetatable({ x }, ValueMT)
end

function Vec2(x, y)
    return setmetatable({ x, y }, ValueMT)
end

function Vec3(x, y, z)
    return setmetatable({ x, y, z }, ValueMT)
end

function Color(r, g, b, a)
    return setmetatable({ r, g, b, a }, ValueMT)
end

function SetBlendMode(mode)
    SetRendererOption1(kBlendMode, mode)
end

-- A rate counter: called with a rate per second and the milliseconds that passed, it answers how
-- many particles are due and keeps the time of the rest. It is also the global ParticlesPerSecond.
function NewParticleGenerator()
    local accumulator = 0
    local generator = function(PPS, ms)
        accumulator = accumulator + ms
        local n = math.floor(accumulator / 1000 * PPS)
        accumulator = accumulator - math.floor(n * 1000 / PPS)
        return n
    end
    ParticlesPerSecond = generator
    return generator
end

-- A countdown of seconds: called with the seconds that passed, it answers true once the time is
-- used up.
function NewTimeout(seconds)
    local remaining = seconds
    return function(s)
        if remaining < 0 then
            return true
        end
        remaining = remaining - s
        return false
    end
end

function SetTexture(texture)
    _SetTexture(texture)
end

function RequireVelocity()
    if pVelocity == nil then
        pVelocity = Allocate(2)
    end
end

-- Particles fall (or rise) with the acceleration in pixels per second squared.
function SetUpGravity(accel)
    RequireVelocity()
    pVelocity:Anim(pVelocity + fTimeScale(Vec2(0, accel)))
end

-- Effects replace it: called at every update with the seconds that passed.
function Update()
end

-- The effect editor's controls; here each stands for its default.
function GUI_Slider(default)
    return default
end

function GUI_Texture(default)
    return default
end

function GUI_Select(default)
    return default
end

function GUI_PickTexture(default)
    return default
end

function GUI_ColorPick(r, g, b, a)
    return r, g, b, a
end

function GUI_Graph(t)
    return t
end
