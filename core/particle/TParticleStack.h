#pragma once

#include <cstdint>
#include <vector>

namespace TS50 {

class TParticleFunction;

// The value stack of one program run. Values are groups of floats laid back to back: value i
// starts at the running sum of the sizes before it, so argument j+1 starts right behind argument j.
// A function's arguments are the window of the last values taken by TakeArguments; what it pushes
// replaces them, starting where its first argument started.
class TParticleStack {
public:
    static constexpr int kMaxValues = 255;
    static constexpr int kMaxFloats = 1020;

    // Before a pass over particles; `members` are the functions read like particle members.
    void Prepare(const std::vector<TParticleFunction*>* members);
    // Before each particle's run.
    void BeginRun() { m_top = m_depth = m_argCount = 0; }

    // Makes the last n values the argument window; false (nothing changed) when fewer are held.
    bool TakeArguments(int n) {
        if (n < 0 || m_depth < n) return false;
        m_top = m_depth - n;
        m_argCount = n;
        return true;
    }
    // After each function: what it pushed stays, its unused arguments go.
    void Settle() { m_depth = m_top; }
    // Drops every value from `top` on (a function's own scratch values).
    void DropTo(int top);
    // Empties the window without dropping values (a function read as a member takes no arguments).
    void ClearArguments() { m_argCount = 0; }

    int ArgCount() const { return m_argCount; }
    int ArgSize(int j) const { return m_sizes[m_top + j]; }
    const float* Arg(int j) const { return &m_values[m_offsets[m_top + j]]; }

    // Pushes n floats at the window's start; false (nothing pushed) when the stack would hold more
    // than kMaxValues values or kMaxFloats floats.
    bool Push(const float* values, int n) {
        if (n < 0 || n > 255 || m_top >= kMaxValues || m_offsets[m_top] + n > kMaxFloats) return false;
        const int at = m_offsets[m_top];
        float* to = &m_values[at];
        if (n <= 4) {
            // A computed value: every float is read before any is written, as it may be the
            // arguments it replaces. One case a size keeps the copy in registers.
            switch (n) {
            case 1:
                to[0] = values[0];
                break;
            case 2: {
                const float a = values[0], b = values[1];
                to[0] = a;
                to[1] = b;
                break;
            }
            case 3: {
                const float a = values[0], b = values[1], c = values[2];
                to[0] = a;
                to[1] = b;
                to[2] = c;
                break;
            }
            case 4: {
                const float a = values[0], b = values[1], c = values[2], d = values[3];
                to[0] = a;
                to[1] = b;
                to[2] = c;
                to[3] = d;
                break;
            }
            default:
                break;
            }
        } else {
            MoveFloats(to, values, n);
        }
        m_sizes[m_top] = static_cast<uint8_t>(n);
        m_offsets[m_top + 1] = static_cast<uint16_t>(at + n);
        ++m_top;
        m_depth = m_top;
        m_argCount = 0;
        return true;
    }

    int Top() const { return m_top; }
    int Depth() const { return m_depth; }
    // The size of value i (i below Depth()).
    int ValueSize(int i) const { return m_sizes[i]; }
    const float* Value(int i) const { return &m_values[m_offsets[i]]; }

    // Registered function number `index` (from 0), or null.
    TParticleFunction* Member(int index) const;

private:
    static void MoveFloats(float* to, const float* from, int n);

    float m_values[kMaxFloats] = {};
    uint8_t m_sizes[kMaxValues] = {};
    uint16_t m_offsets[kMaxValues + 1] = {};
    int m_top = 0;
    int m_depth = 0;
    int m_argCount = 0;
    const std::vector<TParticleFunction*>* m_members = nullptr;
};

} // namespace TS50
