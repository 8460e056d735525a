#include "core/model/Z3dParsing.h"

#include "core/model/proto/z3dfile.pb.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/stubs/common.h>

namespace TS50 {

bool ParseZ3dFile(const void* data, size_t size, TsProtoBuf::Z3dFile& file, str& why) {
    GOOGLE_PROTOBUF_VERIFY_VERSION;
    file.Clear();
    if (size > kZ3dMaxFileBytes) {
        why = str::Printf("it is larger than %zu bytes", kZ3dMaxFileBytes);
        return false;
    }
    google::protobuf::io::CodedInputStream input(static_cast<const uint8_t*>(data), static_cast<int>(size));
    // Stated here rather than left to the library's defaults, which differ between its versions.
    input.SetTotalBytesLimit(static_cast<int>(kZ3dMaxFileBytes));
    input.SetRecursionLimit(kZ3dMaxNesting);
    if (!file.MergePartialFromCodedStream(&input) || !input.ConsumedEntireMessage() ||
        static_cast<size_t>(input.CurrentPosition()) != size) {
        why = str::Printf("it is damaged or truncated (or nests deeper than %d messages)", kZ3dMaxNesting);
        return false;
    }
    if (!file.IsInitialized()) {
        why = "a required field is missing";
        return false;
    }
    return true;
}

} // namespace TS50
