#pragma once

namespace TS50 {

// The engine numbers its own threads: the main thread registers first and gets 0, every engine
// thread registers as it starts. Threads the engine never registered (library callbacks, audio or
// network threads) read kNotEngineThread, which never counts as the owner of anything.
constexpr int kNotEngineThread = -1;

// The calling thread's engine number, or kNotEngineThread when it was never registered.
int CurrentEngineThread();

// Stores the calling thread's engine number (used by thread registration).
void SetCurrentEngineThread(int number);

} // namespace TS50
