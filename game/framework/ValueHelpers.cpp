/*
 * Converts C strings to numbers and engine strings, testing for null first.
 */
#include "game/framework/ValueHelpers.h"

namespace TS50 {

float ParseFloat(const char* text) {
    return text ? str(text).ToFloat(0) : 0.0f;
}

str MakeStr(const char* text) {
    return text ? str(text) : str();
}

} // namespace TS50
