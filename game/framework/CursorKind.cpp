#include "game/framework/CursorKind.h"

namespace TS50 {

int gCursorKind = kCursorNormal;

} // namespace TS50
