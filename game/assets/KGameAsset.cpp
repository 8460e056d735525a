/*
 * Sets a library record's kind and name; its group starts empty.
 */
#include "game/assets/KGameAsset.h"

namespace TS50 {

KGameAsset::KGameAsset(int kind, const str& name) : m_kind(kind), m_name(name) {}

KGameAsset::~KGameAsset() = default;

} // namespace TS50
