/* A stand-in collation library: sorts texts in reverse byte order. */
#include <string.h>

int hvCollate(const char* a, const char* b) {
    return -strcmp(a, b);
}
