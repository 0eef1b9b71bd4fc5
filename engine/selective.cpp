// Search: the selective rules of the node search. Each rule reads the
// node's state and, where it searches, calls the node or quiescence search.
#include "engine/selective.h"

#include <atomic>

#include "board/bitboard.h"
#include "board/movegeneration.h"
#include "board/position.h"
#include "engine/evaluation.h"
#include "engine/hash.h"
#include "engine/nodesearch.h"
#include "engine/quiescence.h"
#include "engine/search.h"

// Decides where the node search may save work or must look deeper. Razoring and the null move can
// settle a node before its moves are tried, and internal deepening can supply a missing hash move.
// For a single move, pruning is judged before it is made, while extension and reduction use a
// MoveFacts record filled in two steps, before and after making it. The rules share the NodeState:
// the null move leaves a threat there that pruning reads, and an excludedMove of NULL_MOVE marks a
// helper search in which several rules are switched off.
const int32_t razorMargin[4] = {0, 200, 225, 250};

namespace {

// Depths in half plies.
constexpr int32_t RAZOR_MAX_PLIES = 3;
// Two plies; like the other depths here it is compared with node->depth directly.
constexpr int32_t NULL_MOVE_MIN_DEPTH = 4;
constexpr int32_t NULL_MOVE_VERIFY_DEPTH = 12;
constexpr int32_t NULL_MOVE_THREAT_DEPTH = 10;
constexpr int32_t IID_PV_DEPTH = 6;
constexpr int32_t IID_DEPTH = 14;
constexpr int32_t IID_EVAL_MARGIN = 100;
constexpr int32_t LATE_MOVE_PRUNING_DEPTH = 12;
constexpr int32_t LATE_MOVE_REDUCTION_DEPTH = 6;
constexpr int32_t CAPTURE_EXTENSION_DEPTH = 12;
constexpr int32_t SINGULAR_PV_DEPTH = 12;
// How far the other moves must stay below the table score for the hash move to count as singular.
constexpr int32_t SINGULAR_MARGIN = 40;

// A king otherwise moves one square, so a distance of two identifies castling. The mover has to be
// read before the move is made.
bool isCastlingMove(int32_t mover, int32_t from, int32_t to) {
    return pieceType(mover) == KING && distance[from][to] == 2;
}

// Rank of the square counted from the colour's own side (0..7).
int32_t getRelativeRank(int32_t square, int32_t color) {
    return color == WHITE ? rankOf(square) : 7 - rankOf(square);
}

// The extensions that only principal-variation nodes get.
bool hasPvExtension(const NodeState* node, const MoveFacts* f) {
    // Captures of pieces extend only at six plies or more, or in a simple ending; the other three
    // facts count at any depth.
    return f->pawnOnSixthOrSeventh || f->passedPawn || f->recapture ||
           (f->captureOfPiece && node->depth >= CAPTURE_EXTENSION_DEPTH) ||
           (f->captureOfPiece && f->simpleEnding);
}

// A stored score of 55 gives a threshold of 15. The score is first converted to this ply, because
// mate scores depend on the distance from the root.
int32_t getSingularThreshold(const NodeState* node) {
    return adjustMateScoreByPly(node->hashValue, node->ply) - SINGULAR_MARGIN;
}

bool isSlider(int32_t pieceCode) {
    int32_t type = pieceType(pieceCode);
    return type == BISHOP || type == ROOK || type == QUEEN;
}

// Whether a man of the piece code on the square attacks the target square
// with the given occupancy (the target itself occupied): the attack tables of
// the empty board and, for a slider, the squares between.
bool attacksSquare(int32_t square, int32_t pieceCode, int32_t target, Bitboard occupancy) {
    int32_t type = pieceType(pieceCode);
    // Pawns of the two colours attack in opposite directions, so their table is chosen by the full
    // piece code; other men share one per type.
    int32_t table = type == PAWN ? pieceCode : type;
    if (!testSquare(emptyBoardAttacks[table][square], target)) return false;
    return !isSlider(pieceCode) || (squaresBetween[square][target] & occupancy) == 0;
}

} // namespace

// ---------------------------------------------------------------- razoring

bool isRazoringAllowed(const NodeState* node) {
    // The depth test also keeps the index into razorMargin within 0 to 3. Mate scores are left out
    // because a margin in material says nothing about them.
    return !node->pvNode && node->depth / 2 <= RAZOR_MAX_PLIES && node->previousMove != NULL_MOVE &&
           !node->inCheck && node->hashMove == NO_MOVE && node->excludedMove == NO_MOVE &&
           node->alpha > -MATE_SCORE_LIMIT && node->beta < MATE_SCORE_LIMIT && !node->pawnOn7th;
}

// At two plies with alpha 50 the margin is 225 and t is -175. If the static evaluation is below
// that, a quiescence search with the window -176 to -175 checks whether captures can rescue the
// node. Only when it also stays below t is its value returned as the node's result.
bool tryRazoring(SearchContext* context, const NodeState* node, PrincipalVariation* line,
                 int32_t* result) {
    if (!isRazoringAllowed(node)) return false;
    int32_t t = node->alpha - razorMargin[node->depth / 2];
    if (getCachedStaticEval(context, node->ply) >= t) return false;
    int32_t v = quiescenceSearch(context, t - 1, t, node->ply, 0, node->pvNode, line);
    if (v >= t) return false;
    *result = v;
    return true;
}

// ---------------------------------------------------------------- null move

int32_t getNullMoveDepth(int32_t depth, int32_t eval, int32_t beta) {
    // Depth 16 normally gives 10 - 4 = 6, and 8 - 4 = 4 when the evaluation exceeds beta by more
    // than a pawn. Masking the last bit keeps the extra reduction at whole plies. Small depths can
    // give zero or less.
    int32_t nullDepth = depth - 6;
    if (depth - 6 >= 8 && eval > beta + loadRelaxed(valuePawnEndgame)) nullDepth = depth - 8;
    if (depth >= 10) nullDepth -= (depth / 4) & ~1;
    return nullDepth;
}

// Passing is a fair test only where having the move is an advantage. The tests on material and
// mobility below screen out positions close to zugzwang, and the static evaluation, possibly the
// dearest test, comes last.
bool isNullMoveAllowed(SearchContext* context, const NodeState* node) {
    const Position* position = &context->position;
    int32_t side = position->activeColor;
    if (node->depth < NULL_MOVE_MIN_DEPTH || node->inCheck || node->pvNode ||
        node->alpha <= -MATE_VALUE || node->excludedMove != NO_MOVE) {
        return false;
    }
    if (position->pieceCount[side] - position->pawnCount[side] < 2) return false;
    // countSafePieceMoves may stop counting at this same 6; raising the number here means raising
    // it there too.
    if (countSafePieceMoves(position, side) < 6) return false;
    return getCachedStaticEval(context, node->ply) >= node->beta - loadRelaxed(threatLimit);
}

// Gives the opponent a free move and searches the reply at reduced depth. If the score still
// reaches beta, the node is taken to fail high. A false result means that normal search goes on,
// with node->threat possibly set.
bool tryNullMove(SearchContext* context, NodeState* node, int32_t* result) {
    if (!isNullMoveAllowed(context, node)) return false;
    int32_t ply = node->ply, depth = node->depth, beta = node->beta;
    int32_t nullDepth = getNullMoveDepth(depth, getCachedStaticEval(context, ply), beta);
    PrincipalVariation childLine;
    childLine.length = 0;
    makeMoveForActiveColor(context, NULL_MOVE);
    // Passing cannot give check, and the flag has to be written because the child search reads
    // this ply's record for its previous move.
    context->plies[ply].givesCheck = 0;
    int32_t v = -searchNode(context, -beta, -beta + 1, ply + 1, nullDepth, 0, 0, &childLine, NO_MOVE);
    unmakeMove(context);
    // The opponent's best reply to a pass shows what it threatens. It is saved now because
    // childLine is reused by the verification search.
    node->threat = childLine.length > 0 ? (Move)childLine.moves[0] : NO_MOVE;
    if (v >= beta) {
        // Below six plies the result is accepted at once, capped so that a mate is no nearer than
        // this ply allows: at ply 5 the cap is 29996.
        if (depth < NULL_MOVE_VERIFY_DEPTH) {
            *result = v < MATE_VALUE + 1 - ply ? v : MATE_VALUE + 1 - ply;
            return true;
        }
        // Verified by a shallower search of the node itself, without table
        // cut-offs.
        int32_t w = searchNode(context, node->alpha, beta, ply, depth - 10, 0, 0, &childLine,
                               NULL_MOVE);
        // The verification search runs with NULL_MOVE as its excluded move, which also forbids
        // another null move at that node. If it stays below beta, the pass was misleading and the
        // cut-off is given up.
        if (w < beta) return false;
        *result = v;
        return true;
    }
    // A reduced node that fails low this clearly sends its move back to a
    // full-depth search.
    if (node->reduced && depth >= NULL_MOVE_THREAT_DEPTH && v < beta - loadRelaxed(threatLimit)) {
        *result = beta - 1;
        // A value just below beta tells the parent that its reduced move did not hold.
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- internal iterative deepening

bool isInternalIterativeDeepeningAllowed(SearchContext* context, const NodeState* node) {
    // With a hash move there is already a good first move, and the extra search would bring
    // nothing.
    if (node->hashMove != NO_MOVE) return false;
    if (node->depth < (node->pvNode ? IID_PV_DEPTH : IID_DEPTH)) return false;
    if (node->pvNode) return true;
    // Other nodes pay for the search only when they stand near or above beta, where a good first
    // move is likely to cut off.
    return !node->inCheck && getCachedStaticEval(context, node->ply) >= node->beta - IID_EVAL_MARGIN;
}

// A principal-variation node of depth 10 is searched at 6, another node of depth 14 at 7.
int32_t getInternalIterativeDeepeningDepth(const NodeState* node) {
    return node->pvNode ? node->depth - 4 : node->depth / 2;
}

// Searches the same node at lower depth and ignores the score; the first move of the line is all
// that is used.
void runInternalIterativeDeepening(SearchContext* context, NodeState* node) {
    if (!isInternalIterativeDeepeningAllowed(context, node)) return;
    PrincipalVariation childLine;
    childLine.length = 0;
    // An exclusion already in force is passed on, or the search could return the very move being
    // left out. Otherwise NULL_MOVE marks the helper search.
    Move excluded = node->excludedMove == NO_MOVE ? NULL_MOVE : node->excludedMove;
    searchNode(context, node->alpha, node->beta, node->ply,
               getInternalIterativeDeepeningDepth(node), node->pvNode, 0, &childLine, excluded);
    // The move must fit the current position before it is placed first; an empty line leaves
    // hashMove unset.
    if (childLine.length > 0 && isPseudoLegalMove(&context->position, childLine.moves[0])) {
        node->hashMove = childLine.moves[0];
    }
}

// ---------------------------------------------------------------- late-move pruning

int32_t getLateMovePruningCount(int32_t depth) {
    // Always even: depths 2 and 4 give 2, depths 6 and 8 give 4, depths 10 and 12 give 6.
    return (depth / 2 + 1) & ~1;
}

int32_t getLateMovePruningRatioLimit(int32_t depth) {
    // Percentage of successes below which a move may go: 60 at depth 2, 30 at depth 8, 20 at depth
    // 12. The depth must be at least 2, where the divisor becomes 1.
    return 60 / ((depth / 2 + 1) / 2);
}

// Called before the move is made, since it reads the mover from its starting square. The cheap
// tests come first and moveGivesCheck and moveDefendsThreat last, as most moves should not need
// them.
bool isLateMovePruned(SearchContext* context, const NodeState* node, Move move, bool quiet,
                      int32_t historyIndex) {
    if (node->depth > LATE_MOVE_PRUNING_DEPTH || node->pvNode || node->inCheck ||
        node->excludedMove == NULL_MOVE) {
        return false;
    }
    if (node->quietMovesSearched < getLateMovePruningCount(node->depth)) return false;
    if (!quiet || node->pawnOn7th) return false;
    Position* position = &context->position;
    int32_t from = getFromSquare(move), to = getToSquare(move);
    int32_t mover = position->piece[from];
    if (isCastlingMove(mover, from, to)) return false;
    if (isPawnPassedOnSquare(from, to, position)) return false;
    // As long as the best score is a mate against this side, every move is tried, since any of
    // them may be the escape.
    if (node->best <= -MATE_SCORE_LIMIT) return false;
    // The success ratio successes * 100 / tries (integer division) reaches
    // the limit exactly when successes * 100 >= limit * tries; tries is
    // never 0, and the product needs no division.
    int32_t successes = context->historyTables[2][historyIndex];
    int32_t tries = context->historyTables[1][historyIndex];
    // At depth 8 the limit is 30: with 2 successes in 10 tries, 200 is below 300 and the move
    // stays a candidate for pruning; with 3 successes it is kept.
    if (successes * 100 >= getLateMovePruningRatioLimit(node->depth) * tries) return false;
    if (moveGivesCheck(position, move)) return false;
    // Even a move with a poor record is kept when it answers the threat found by the null move.
    return node->threat == NO_MOVE || !moveDefendsThreat(move, node->threat, position);
}

// ---------------------------------------------------------------- extensions and reductions

void getMoveFactsBeforeMove(const SearchContext* context, const NodeState* node, Move move,
                            bool quiet, int32_t stage, MoveFacts* facts) {
    const Position* position = &context->position;
    // The record of the opponent's last move, so the node's ply must be at least 1.
    const PlyRecord* previous = &context->plies[node->ply - 1];
    int32_t to = getToSquare(move);
    // Read before the move is made, while the captured man still stands there. An en-passant
    // capture finds an empty square and so does not count as a capture of a piece.
    int32_t victim = position->piece[to];
    *facts = {};
    facts->quiet = quiet;
    facts->captureOfPiece = victim != NO_PIECE && pieceType(victim) != PAWN;
    facts->stage = stage;
    // The null move captures nothing; an en-passant capture leaves its pawn
    // on the square the pawn passed.
    Move last = node->previousMove;
    int32_t lastTo = getToSquare(last);
    // A pawn that has just arrived on the en-passant square saved for that ply must have captured
    // en passant, although capturedPiece is empty.
    bool lastCaptured = last != NULL_MOVE &&
                        (previous->capturedPiece != NO_PIECE ||
                         (pieceType(position->piece[lastTo]) == PAWN &&
                          lastTo == previous->savedEnPassantSquare));
    facts->recapture = lastCaptured && to == lastTo;
    // Stricter than recapture: the man taken now and the one taken before must both be more than
    // pawns.
    facts->pieceRecapture = facts->recapture && facts->captureOfPiece &&
                            previous->capturedPiece != NO_PIECE &&
                            pieceType(previous->capturedPiece) != PAWN;
}

void addMoveFactsAfterMove(const SearchContext* context, Move move, MoveFacts* facts) {
    const Position* position = &context->position;
    int32_t to = getToSquare(move);
    // The man as it stands after the move, so a promoted pawn is judged as its new piece and gets
    // no pawn facts.
    int32_t man = position->piece[to];
    int32_t color = pieceColor(man);
    bool pawn = pieceType(man) == PAWN;
    int32_t rank = getRelativeRank(to, color);
    // context->ply has advanced with the move, so its record is one below. The caller must have
    // stored givesCheck there already.
    facts->givesCheck = context->plies[context->ply - 1].givesCheck;
    // Ranks count from 0, so 5 and 6 are the sixth and seventh rank from the pawn's own side.
    facts->pawnOnSixthOrSeventh = pawn && (rank == 5 || rank == 6);
    facts->passedPawn = pawn && isPassedPawn(position, to, color);
    int32_t white = getNonPawnCount(position, WHITE);
    facts->simpleEnding = white <= 2 && white == getNonPawnCount(position, BLACK);
}

// Returns half plies: 2 for a full ply, 1 for half, 0 for none. Reasons do not add up, so the
// result never exceeds 2. A recapture of a piece outside check earns 1, which becomes 2 if it
// gives check or the node is on the principal variation.
int32_t getMoveExtension(const NodeState* node, int32_t evasionCount, const MoveFacts* facts) {
    int32_t ext = 0;
    if (node->inCheck && evasionCount <= 1) {
        ext = 2; // the single reply
    } else if (node->inCheck && evasionCount == 2 && node->pvNode) {
        if (facts->givesCheck) return 2;
        return hasPvExtension(node, facts) ? 2 : 1;
    } else if (facts->pieceRecapture) {
        ext = 1;
    }
    if (facts->givesCheck) return 2;
    if (node->pvNode && hasPvExtension(node, facts)) return 2;
    return ext;
}

// Runs only for the hash move, and not when it already has a full ply of extension.
bool isSingularTestAllowed(const NodeState* node, Move move, int32_t extension) {
    if (!node->singularCandidate || extension >= 2 || !isSameMove(move, node->hashMove)) return false;
    int32_t t = getSingularThreshold(node);
    // The lower limit leaves room for t - 1, the bottom of the window that isSingularMove uses.
    return t >= 1 - MATE_VALUE && t <= MATE_VALUE;
}

// Expects the move to be made already. It takes the move back, searches the node at half depth
// without the hash move, and makes it again. With a threshold of 15 the window is 14 to 15, and a
// result below 15 means that no alternative comes close.
bool isSingularMove(SearchContext* context, const NodeState* node, Move move) {
    int32_t ply = node->ply;
    int32_t t = getSingularThreshold(node);
    // Saved because the search below runs at this same ply and can overwrite the flag;
    // addMoveFactsAfterMove and the child node rely on it.
    uint8_t check = context->plies[ply].givesCheck;
    PrincipalVariation scratch;
    scratch.length = 0;
    unmakeMove(context);
    int32_t v = searchNode(context, t - 1, t, ply, node->depth / 2, 0, 0, &scratch, node->hashMove);
    makeMoveForActiveColor(context, move);
    context->plies[ply].givesCheck = check;
    return v < t;
}

// Reduces late quiet moves that nothing else marks as important; an extended move is never
// reduced. At depth 16 with 8 moves searched, the tables give 2 half plies in a
// principal-variation node and 3 elsewhere.
int32_t getLateMoveReduction(const NodeState* node, int32_t extension, const MoveFacts* facts) {
    if (node->inCheck || extension != 0 || node->depth < LATE_MOVE_REDUCTION_DEPTH ||
        !facts->quiet || facts->stage == STAGE_CAPTURES || facts->stage == STAGE_KILLERS ||
        node->excludedMove == NULL_MOVE || facts->passedPawn) {
        return 0;
    }
    // The tables end at index 63, so deeper nodes and longer move lists use the last row or
    // column.
    int32_t depth = node->depth / 2 < 63 ? node->depth / 2 : 63;
    int32_t moves = node->movesSearched < 63 ? node->movesSearched : 63;
    return node->pvNode ? pvReductionTable[depth][moves] : nonPvReductionTable[depth][moves];
}

// ---------------------------------------------------------------- helpers

int32_t countSafePieceMoves(const Position* position, int32_t color) {
    Bitboard own = position->piecesOfColor[color];
    // Pinned men are left out altogether, although some could still move along the pin; the count
    // is an estimate.
    Bitboard candidates = getMovablePieces(position, color) & ~getPinnedPieces(position, 1 - color);
    int32_t count = 0;
    int32_t square;
    while ((square = popHighestSquare(&candidates)) != NO_SQUARE) {
        count += countBits(getAttacksByPieceCode(square, position->piece[square],
                                                 position->allPieces) & ~own);
        // Stops once the caller's question is answered, so a result of 6 or more is not the full
        // total.
        if (count >= 6) return count;
    }
    return count;
}

// Looks for three kinds of defence before the move is made: moving the target away, blocking the
// line, or protecting the target. Each counts only if the static exchange shows no loss of
// material, as a defence that loses a man is no reason to spare the move.
int32_t moveDefendsThreat(Move move, Move threat, Position* position) {
    int32_t from = getFromSquare(move), to = getToSquare(move);
    int32_t threatFrom = getFromSquare(threat), threatTo = getToSquare(threat);
    int32_t mover = position->piece[from];
    int32_t attacker = position->piece[threatFrom];
    // The threatened man moves away.
    if (from == threatTo && getStaticExchangeValue(position, move) >= 0) return 1;
    // A man steps into the threatening line.
    if (isSlider(attacker) && pieceValue[attacker] >= pieceValue[mover] &&
        distance[threatFrom][threatTo] > 1 && testSquare(squaresBetween[threatFrom][threatTo], to) &&
        getStaticExchangeValue(position, move) >= 0) {
        return 1;
    }
    // A man protects the threatened one.
    int32_t threatened = pieceValue[position->piece[threatTo]];
    // Protection helps only if the attacker is worth at least as much as its target; a cheaper
    // attacker gains even when it is retaken. A value of 0 leaves nothing to protect.
    if (threatened > 0 && threatened <= pieceValue[attacker]) {
        Bitboard occupancy = position->allPieces;
        bool before = testSquare(getAttacksByPieceCode(from, mover, occupancy), threatTo);
        bool after = testSquare(getAttacksByPieceCode(to, mover, occupancy), threatTo);
        // Only new protection counts; a man that already covered the square adds nothing by
        // moving.
        if (!before && after && getStaticExchangeValue(position, move) >= 0) return 1;
    }
    return 0;
}

// Works out the answer from the occupancy the move would leave, so the position need not be
// changed. It looks first for a check by the man that moved, then for a discovered one.
bool moveGivesCheck(const Position* position, Move move) {
    int32_t side = position->activeColor;
    int32_t king = position->kingSquare[1 - side];
    int32_t from = getFromSquare(move), to = getToSquare(move);
    int32_t mover = position->piece[from];
    int32_t promotion = getPromotionPiece(move);
    // A promoting pawn attacks as its new piece, whose code is the type combined with the colour.
    int32_t placed = promotion != 0 ? (promotion | side) : mover;
    Bitboard occupancy = (position->allPieces & clearMask[from]) | squareBit[to];
    Bitboard moved = squareBit[from];
    Bitboard vacated = squareBit[from];
    if (pieceType(mover) == PAWN && to == position->enPassantSquare) {
        // The captured pawn stands on the file of the target square and the rank of the start:
        // after e5 takes d6 it is removed from d5. Its square can open a line as well.
        int32_t victim = makeSquare(fileOf(to), rankOf(from));
        occupancy &= clearMask[victim];
        vacated |= squareBit[victim];
    }
    if (isCastlingMove(mover, from, to)) {
        // The rook lands midway between the king's two squares: for a king going from e1 to g1
        // that is f1.
        int32_t rookFrom = castlingRookSquare[to], rookTo = (from + to) / 2;
        occupancy = (occupancy & clearMask[rookFrom]) | squareBit[rookTo];
        moved |= squareBit[rookFrom];
        vacated |= squareBit[rookFrom];
        // The rook's own check is tested here, because the general test below looks only at the
        // man on the target square.
        if (testSquare(getRookAttacks(rookTo, occupancy), king)) return true;
    }
    if (attacksSquare(to, placed, king, occupancy)) return true;
    // Discovered: a slider behind a man that left a line of the king. The
    // side to move gives no check before its move, so no line of the king
    // that kept its men can hold a checking slider.
    if ((emptyBoardAttacks[QUEEN][king] & vacated) == 0) return false;
    const Bitboard* men = position->piecesOfCode;
    Bitboard queens = men[QUEEN | side];
    // The bitboards still show the position before the move, so the squares that moving men have
    // left are masked out; otherwise a moved slider could give check from where it no longer
    // stands.
    Bitboard rooks = (men[ROOK | side] | queens) & ~moved;
    Bitboard bishops = (men[BISHOP | side] | queens) & ~moved;
    // Attacks are traced outward from the king over the new occupancy; meeting a rook, bishop or
    // queen of the moving side means that its line is now open.
    return (getRookAttacks(king, occupancy) & rooks) != 0 ||
           (getBishopAttacks(king, occupancy) & bishops) != 0;
}
