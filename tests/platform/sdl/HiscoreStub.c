/* A high-score stub library with every entry point, which answers every submission as accepted. */
#include <stdint.h>

int32_t HiscoreServer_CreateLocalServer(void) {
    /* A fixed handle: the stub keeps no state, and the other functions ignore the handle they are
       given. */
    return 1;
}

int32_t HiscoreServer_SubmitScore(int32_t server, const char* game, const char* mode, const char* name,
                                  const char* password, const char* guid, const char* version,
                                  const char* data, int32_t score, const char* key, const char* medals) {
    return 0;
}

int32_t HiscoreServer_SubmitMedals(int32_t server, const char* game, const char* mode, const char* name,
                                   const char* password, const char* medals, const char* key) {
    return 0;
}

int32_t HiscoreServer_GetStatus(int32_t server) {
    return 1;
}

const char* HiscoreServer_GetContents(int32_t server) {
    /* A string literal, so the pointer stays valid even after HiscoreServer_FreeLocalServer, and
       the caller must not free it. */
    return "<hiscore><score/></hiscore>";
}

int32_t HiscoreServer_FreeLocalServer(int32_t server) {
    return 0;
}
