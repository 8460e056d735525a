#pragma once

#include <string>
#include <vector>

namespace TS50 {

// Starts another program with posix_spawn and an argument vector: no shell ever reads the
// arguments. The child is reaped in the background.
class TProcessLauncher {
public:
    // program is looked up on PATH when it has no "/". False when it cannot be started.
    static bool Start(const std::string& program, const std::vector<std::string>& arguments);
};

} // namespace TS50
