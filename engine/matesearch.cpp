// Matesearch: placeholder until the mate search lands; it finds nothing.
#include "engine/matesearch.h"

#include "board/tools.h"

void runMateSearch(SearchContext* context, StagedMoveList* result, int32_t mateMoves) {
    (void)mateMoves;
    context->startTime = getTimestampMs();
    context->startClock = getProcessTimeMs();
    result->count = 0;
    context->state = SLOT_STOPPING;
    context->endTime = getTimestampMs();
    context->endClock = getProcessTimeMs();
    context->currentTime = context->endTime;
    if (context->callback != nullptr) {
        context->callback(EVENT_SEARCH_FINISHED, context);
    }
}
