// Tablebase: placeholder until the tablebase files land: no table is ever
// registered, so the search never probes.
#include "tablebase/tablebase.h"

#include <pthread.h>

uint8_t tablebasesAvailable;

static pthread_spinlock_t tablebaseLock;

int32_t initTablebaseModule() {
    pthread_spin_init(&tablebaseLock, PTHREAD_PROCESS_PRIVATE);
    return 0;
}

int32_t initializeTablebases(const char*) {
    return -1;
}

int32_t setTablebaseCacheSize(int32_t) {
    return 0;
}

int32_t probeTablebase(const Position*) {
    return TABLEBASE_NO_RESULT;
}

int32_t testTablebaseModule() {
    return 0;
}
