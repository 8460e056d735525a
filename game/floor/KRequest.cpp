#include "game/floor/KRequest.h"

namespace TS50 {

KRequest::KRequest(int kind, int subtype, int requestTime, const str& icon, int count, int bubbleStyle,
                   std::weak_ptr<KMapObject> owner)
    : m_kind(kind), m_subtype(subtype), m_requestTime(requestTime), m_count(count),
      m_bubbleStyle(bubbleStyle), m_icon(icon), m_owner(std::move(owner)) {}

KRequest::~KRequest() = default;

} // namespace TS50
