// Tablebase index functions: for every table of the list, one function for
// White to move and one for Black to move (index<Name>WhiteToMove and
// index<Name>BlackToMove, <Name> the table name with an upper-case first
// letter) that map a position to its entry in that side's table file.
//
// Arguments: the piece lists of the side the table name writes first
// ("white") and of the other side, the en-passant square (NO_EN_PASSANT, or
// the square when a pawn of the side to move can capture there) and flip (1
// when the colours of the position were exchanged to fit the table). The
// result is below the side's index space for a legal position; a square
// outside 0..63 (an en-passant square other than NO_EN_PASSANT included) or
// kings on one square or side by side give INVALID_TABLEBASE_INDEX.
#ifndef CORVANE_TABLEBASE_INDEXFUNCTIONS_H
#define CORVANE_TABLEBASE_INDEXFUNCTIONS_H

#include "corvane.h"
#include "tablebase/indextables.h"
#include "tablebase/tablelist.h"

#define DECLARE_INDEX_FUNCTIONS(Name, flags, whiteShortfall, blackShortfall)               \
    uint64_t index##Name##WhiteToMove(const PieceList* white, const PieceList* black,     \
                                      int32_t epSquare, int32_t flip);                   \
    uint64_t index##Name##BlackToMove(const PieceList* white, const PieceList* black,     \
                                      int32_t epSquare, int32_t flip);
TABLEBASE_LIST(DECLARE_INDEX_FUNCTIONS)
#undef DECLARE_INDEX_FUNCTIONS

#endif
