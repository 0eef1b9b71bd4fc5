// Search: placeholder until the search lands. It answers with the first
// legal root move and reports the usual events.
#include "engine/search.h"

#include "board/movegeneration.h"
#include "board/position.h"
#include "board/tools.h"

uint8_t newGameFlag;

int32_t initSearchModule() {
    return 0;
}

Move searchBestMove(SearchContext* context, StagedMoveList* solutions) {
    (void)solutions;
    context->startTime = getTimestampMs();
    context->startClock = getProcessTimeMs();
    context->currentTime = context->startTime + 1;
    context->iterationDepth = 1;
    context->pv.length = 0;
    context->pvValue = 0;
    StagedMoveList root;
    generateLegalMoves(context, &root);
    context->rootMoveCount = root.count;
    context->bestMove = packMoveWithValue(getFromSquare(NO_MOVE), getToSquare(NO_MOVE), 0, -30000);
    if (root.count > 0) {
        Move move = root.moves[0] & 0xffffu;
        context->bestMove = packMoveWithValue(getFromSquare(move), getToSquare(move),
                                              getPromotionPiece(move), 0);
        context->pv.moves[0] = (uint16_t)move;
        context->pv.length = 1;
        if (context->callback != nullptr) {
            context->callback(EVENT_NEW_PV, context);
        }
    }
    context->state = SLOT_STOPPING;
    context->endTime = getTimestampMs();
    context->endClock = getProcessTimeMs();
    context->currentTime = context->endTime;
    if (context->callback != nullptr) {
        context->callback(EVENT_SEARCH_FINISHED, context);
    }
    return context->bestMove;
}
