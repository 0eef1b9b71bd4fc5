// Search: the selective rules of the node search: razoring, the null move
// with its verification and threat move, internal iterative deepening,
// late-move pruning, the extensions with the singular test, and the
// late-move reductions. Each rule is a small function of the node's state.
#ifndef CORVANE_ENGINE_SELECTIVE_H
#define CORVANE_ENGINE_SELECTIVE_H

#include "corvane.h"

// Razoring margins by depth / 2 (0..3).
extern const int32_t razorMargin[4];

// What the rules read of a node (depth in half plies).
struct NodeState {
    int32_t alpha;
    int32_t beta;
    int32_t ply;
    int32_t depth;
    uint8_t pvNode;
    uint8_t reduced;          // the parent searches this node with a reduction
    uint8_t inCheck;
    uint8_t pawnOn7th;        // the side to move has a pawn on its seventh rank
    uint8_t singularCandidate;
    Move excludedMove;        // NO_MOVE, NULL_MOVE or the move of an exclusion search
    Move previousMove;        // the move that led to the node
    Move hashMove;
    Move threat;              // the reply to the null move, NO_MOVE when none
    int32_t hashValue;        // the value of the node's table entry (singular test)
    int32_t best;
    int32_t movesSearched;
    int32_t quietMovesSearched;
};

// What the extension and reduction rules read of one move. The first group
// is known before the move is made, the second after it.
struct MoveFacts {
    uint8_t quiet;
    uint8_t captureOfPiece;   // the destination holds a man that is not a pawn
    uint8_t recapture;        // onto the previous move's destination, which captured
    uint8_t pieceRecapture;   // a piece takes back a piece
    int32_t stage;            // the list stage that handed the move out
    uint8_t givesCheck;
    uint8_t pawnOnSixthOrSeventh;
    uint8_t passedPawn;       // the moved man is a pawn passed on its destination
    uint8_t simpleEnding;     // after a capture: White's men besides pawns <= 2, equal to Black's
};

// ---------------------------------------------------------------- rules before the move loop

// Razoring's conditions on the node (the evaluation test comes after them).
bool isRazoringAllowed(const NodeState* node);
// Returns true when razoring ends the node with *result.
bool tryRazoring(SearchContext* context, const NodeState* node, PrincipalVariation* line,
                 int32_t* result);

// The depth of the null-move search in half plies.
int32_t getNullMoveDepth(int32_t depth, int32_t eval, int32_t beta);
bool isNullMoveAllowed(SearchContext* context, const NodeState* node);
// Returns true when the null move ends the node with *result; otherwise the
// node goes on, with node->threat set from the reply to the null move.
bool tryNullMove(SearchContext* context, NodeState* node, int32_t* result);

bool isInternalIterativeDeepeningAllowed(SearchContext* context, const NodeState* node);
int32_t getInternalIterativeDeepeningDepth(const NodeState* node);
// Searches the node shallower for a hash move; may set node->hashMove.
void runInternalIterativeDeepening(SearchContext* context, NodeState* node);

// ---------------------------------------------------------------- rules in the move loop

// Late-move pruning: the number of quiet moves searched before any is
// pruned, and the success ratio (percent) a quiet move must reach.
int32_t getLateMovePruningCount(int32_t depth);
int32_t getLateMovePruningRatioLimit(int32_t depth);
// Whether the move is skipped without search (before it is made).
bool isLateMovePruned(SearchContext* context, const NodeState* node, Move move, bool quiet,
                      int32_t historyIndex);

// The facts of a move known before it is made; quiet as isQuietMove says.
// (Filled in place: returned by value, the small record was packed through
// the stack at a cost larger than its computation.)
void getMoveFactsBeforeMove(const SearchContext* context, const NodeState* node, Move move,
                            bool quiet, int32_t stage, MoveFacts* facts);
// Completes the facts after makeLegalMove has made the move (the position
// holds it, and its ply record says whether it gives check).
void addMoveFactsAfterMove(const SearchContext* context, Move move, MoveFacts* facts);

// The extension in half plies (0, 1 or 2) without the singular test.
// evasionCount is the number of moves the evasion list holds when in check.
int32_t getMoveExtension(const NodeState* node, int32_t evasionCount, const MoveFacts* facts);
// Whether the singular test may run for the move at this extension.
bool isSingularTestAllowed(const NodeState* node, Move move, int32_t extension);
// The singular test of the hash move, which is made: true when no other
// move reaches the table value minus 40. Leaves the move made.
bool isSingularMove(SearchContext* context, const NodeState* node, Move move);

// The late-move reduction in half plies.
int32_t getLateMoveReduction(const NodeState* node, int32_t extension, const MoveFacts* facts);

// ---------------------------------------------------------------- helpers of the rules

// Moves of the colour's knights, bishops, rooks and queens that are not
// pinned, to squares its own men do not hold; the count stops once it
// reaches 6 after a piece's moves (so it may exceed 6).
int32_t countSafePieceMoves(const Position* position, int32_t color);

// Whether the move (of the side to move, not yet made) answers the threat,
// a move of the other side: the threatened man moves away, a man steps into
// the threatening line, or a man protects the threatened one; each only
// when the move does not lose material.
int32_t moveDefendsThreat(Move move, Move threat, Position* position);

// Whether the move, once made, leaves the opponent's king attacked: by the
// moving man or the piece it promotes to, by the rook of a castling, or by
// discovery. The position is not changed.
bool moveGivesCheck(const Position* position, Move move);

#endif
