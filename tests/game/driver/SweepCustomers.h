#pragma once

#include <map>

namespace TS50 {
class KCustomerHandler;
class KStage;
} // namespace TS50

// The customers a sweep brings in place of a level's own: one type a look, and groups that come
// only when the sweep brings them.
namespace SweepCustomers {

// The largest of the level's groups at each waiting place: how many wait there at most.
std::map<int, int> WidestGroups(TS50::KCustomerHandler& handler);
// The level's own customers never come (those already in leave as at the end of their visit);
// `looks` types take their place, one a look, named prefix + its number, each the level's first
// type but for its look and this patience.
void ReplaceTypes(TS50::KCustomerHandler& handler, int looks, const char* prefix, int patience);
// A group of `size` of the look's type at the waiting place, which comes in only when the sweep
// brings it; its members ask for their order that long after sitting down.
void RegisterGroup(TS50::KCustomerHandler& handler, int look, int place, int size, int startOrderTime = 0);
// The level's day has started and nothing holds it: no intro card, shop pop-up or lesson, and the
// customers' own clock has run a while (it stands while any of those holds the level).
bool DayRunning(TS50::KStage& stage);

} // namespace SweepCustomers
