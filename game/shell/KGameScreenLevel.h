#pragma once

#include "game/shell/KGameScreen.h"

namespace TS50 {

// A screen that plays a level: the transition that opens it gives it two level numbers and an
// optional level text.
class KGameScreenLevel : public KGameScreen {
public:
    explicit KGameScreenLevel(const str& name);
    ~KGameScreenLevel() override;

    void SetLevelNumbers(int first, int second) {
        m_first = first;
        m_second = second;
    }
    void SetLevelText(const str& text) { m_text = text; }
    int GetFirstNumber() const { return m_first; }
    int GetSecondNumber() const { return m_second; }
    const str& GetLevelText() const { return m_text; }

private:
    int m_first = 0;
    int m_second = 0;
    str m_text;
};

} // namespace TS50
