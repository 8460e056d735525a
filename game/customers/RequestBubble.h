#pragma once

namespace TS50 {

class KRequest;

// Gives a customer's request its bubble when it has none yet: the bubble for a group of `style`
// (1 to 4) with the request's icon in it.
void BuildRequestBubble(KRequest& request, int style);

} // namespace TS50
