#pragma once

namespace TS50 {

class TWindow;

// A visitor handed to TWindow::Walk; each direct child is offered to Process in turn.
class TWindowSpider {
public:
    virtual ~TWindowSpider() = default;
    // False ends the walk.
    virtual bool Process(TWindow* window) = 0;
};

} // namespace TS50
