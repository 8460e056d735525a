#pragma once

#include "core/base/str.h"

#include <lua.hpp>
#include <memory>

namespace TS50 {

class TSprite;

// The Lua function "CreateFx" ({x =, y =, layer =, spec =, folder =}): places a new effect sprite,
// running the effect file folder .. spec (folder "animations/fluidfx/customersit/" when empty), at
// (x, y) on the layer under the parent sprite it was bound to. The parent is held in the function
// itself, as a weak reference: a parent that is gone gets nothing. "gParent" names the same
// parent for scripts, as a value only these functions can read.
void BindCreateFx(lua_State* L, std::weak_ptr<TSprite> parent);

// Runs a script file in a Lua state of its own in which "CreateFx" places effect sprites under the
// parent; the state goes afterwards, the effect sprites stay. False when the script fails.
bool RunFxScript(const str& path, const std::shared_ptr<TSprite>& parent);

} // namespace TS50
