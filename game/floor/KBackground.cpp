/*
 * Answers every mouse press and move with false, whatever the coordinates are.
 */
#include "game/floor/KBackground.h"

namespace TS50 {

KBackground::KBackground() = default;

KBackground::~KBackground() = default;

bool KBackground::OnMouseDown(int, int) {
    return false;
}

bool KBackground::OnMouseMove(int, int) {
    return false;
}

} // namespace TS50
