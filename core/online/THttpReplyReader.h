#pragma once

#include <cstddef>

namespace TS50 {

// Reads a finished reply kept in memory on the request's worker thread, before the request reads
// as finished, so that the owner finds the reply already read and spends no frame on it. The
// owner touches what the reader made only once it has seen the request finished.
class THttpReplyReader {
public:
    virtual ~THttpReplyReader() = default;
    virtual void Read(const char* data, size_t size) = 0;
};

} // namespace TS50
