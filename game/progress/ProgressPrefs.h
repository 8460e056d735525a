#pragma once

namespace TS50 {

class TPrefsDB;

// The database the players' progress lives in (see KGameGlobal::BindPrefs), for a batch of writes
// saved together (TPrefsDB::TBatch); null while none is bound.
TPrefsDB* ProgressPrefs();

} // namespace TS50
