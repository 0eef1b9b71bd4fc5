// Coordination: the search threads and the shared transposition table.
#ifndef CORVANE_ENGINE_COORDINATION_H
#define CORVANE_ENGINE_COORDINATION_H

#include "corvane.h"

// Builds and clears sharedHashTable with 2^18 + 3 entries; marks the thread
// slots finished. Returns 0.
int32_t initCoordinationModule();

#endif
