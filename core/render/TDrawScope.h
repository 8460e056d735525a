#pragma once

namespace TS50 {

// Keeps the result of TRenderer::Begin2d so that End2d is called on leaving the block only when
// Begin2d succeeded: TDrawScope scope(renderer->Begin2d());
class TDrawScope {
public:
    explicit TDrawScope(bool began2d) : m_began2d(began2d) {}
    TDrawScope(const TDrawScope&) = delete;
    TDrawScope& operator=(const TDrawScope&) = delete;
    ~TDrawScope() { DrawScopeEnd(); }

    bool Began() const { return m_began2d; }
    // Ends 2D now when this scope began it; later calls do nothing.
    void DrawScopeEnd();

private:
    bool m_began2d;
};

} // namespace TS50
