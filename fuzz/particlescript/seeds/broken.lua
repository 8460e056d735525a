-- Statements that do not fit: unknown names, wrong sizes, members past the record, huge counts.
pLate = Allocate(2)
SetNumParticles(1e12)
SetNumParticles(4)
pTooLate = Allocate(4)
pTooLate:Init(Color(1, 2, 3, 4))
pPosition:Anim(CreateValue("fMissing", {pPosition}))
pPosition:Anim(pPosition + 1)
pPosition:Anim(2 * pPosition)
pColor:Anim(pColor[7] + pScale[300])
Anim(CreateValue("newindex", {pScale, 900, 1}))
Anim(CreateValue("assign", {Vec3(1, 2, 3), 9, 3}))
Anim({cmd = "fFade", params = {1, 2, 3}})
local t = {} t[1] = t
CompileParam({cmd = "add", params = t})
CreateParticles(0 / 0)
CreateParticles(3)
function Update(s) while true do end end
