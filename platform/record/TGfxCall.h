#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TS50 {

// One call the recording device received: its name, its integer arguments (objects as their
// addresses, 0 for none), its float arguments and, for draws, a copy of the vertex bytes.
struct TGfxCall {
    std::string op;
    std::vector<int64_t> args;
    std::vector<float> floats;
    std::vector<uint8_t> data;

    // "op a b c", the integer arguments in decimal.
    std::string ToString() const {
        std::string text = op;
        for (int64_t arg : args)
            text += " " + std::to_string(arg);
        return text;
    }
};

} // namespace TS50
