// The referee of the black-box games: it keeps the game with the engine's
// own board code (linked from the 64-bit core library) and checks every
// move an engine sends against the full list of legal moves.
#ifndef CORVANE_TESTS_REFEREE_H
#define CORVANE_TESTS_REFEREE_H

#include "corvane.h"

#include <string>
#include <vector>

// How a game stands.
enum class GameState { PLAYING, CHECKMATE, STALEMATE, FIFTY_MOVES, REPETITION };

struct RefereeGame {
    SearchContext* context = nullptr;  // the current position at ply 0
    std::string startFen;
    std::vector<std::string> moves;    // coordinate texts, as sent
    std::vector<uint64_t> keys;        // hash values of every position so far
};

// Builds the board tables (once per program).
void initializeReferee();
// False when the FEN text does not read.
bool startRefereeGame(RefereeGame* game, const std::string& fen);
void endRefereeGame(RefereeGame* game);
// The legal move of the current position whose coordinate text is token
// (the engine's lower-case promotion letters), or NO_MOVE.
Move findLegalMove(const RefereeGame* game, const std::string& token);
// The coordinate texts of all legal moves of the current position.
std::vector<std::string> legalMoveTexts(const RefereeGame* game);
void playRefereeMove(RefereeGame* game, Move move);
GameState getGameState(const RefereeGame* game);
// "position fen <start> moves ..." for the game so far, with extra moves
// appended.
std::string positionCommand(const RefereeGame* game, const std::vector<std::string>& extra = {});
// True when the "bestmove" line names a legal move of the game (after the
// given extra moves), and its ponder move, when there is one, is legal
// after it; "bestmove 0000" only when there is no legal move.
bool isLegalBestMove(const RefereeGame* game, const std::string& line, std::string* why,
                     const std::vector<std::string>& extra = {});
// The same for a position given as the text after "position" ("startpos
// moves e2e4", "fen ... moves ...").
bool isLegalBestMoveIn(const std::string& position, const std::string& line, std::string* why);

#endif
