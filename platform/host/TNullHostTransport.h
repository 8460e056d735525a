#pragma once

#include "core/online/THostTransport.h"

namespace TS50 {

// No web page can host the game on this platform ("-wnd=" never names a window): the transport
// has no parent to post to, and drops every message.
class TNullHostTransport : public THostTransport {
public:
    void Post(uint32_t, uint32_t, uint32_t) override {}
};

} // namespace TS50
