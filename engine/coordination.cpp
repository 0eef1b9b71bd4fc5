// Coordination: the search threads and the shared transposition table.
#include "engine/coordination.h"

#include "engine/hash.h"

namespace {
constexpr int32_t SHARED_TABLE_BITS = 18;
}

int32_t initCoordinationModule() {
    constructHashTable(&sharedHashTable);
    setHashTableSize(&sharedHashTable, SHARED_TABLE_BITS);
    resetHashTable(&sharedHashTable);
    // (the thread slots are marked finished here, once they exist)
    return 0;
}
