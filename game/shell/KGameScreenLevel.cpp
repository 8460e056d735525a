/*
 * Passes a level screen's name on to KGameScreen, which stores it.
 */
#include "game/shell/KGameScreenLevel.h"

namespace TS50 {

KGameScreenLevel::KGameScreenLevel(const str& name) : KGameScreen(name) {}

KGameScreenLevel::~KGameScreenLevel() = default;

} // namespace TS50
