// The referee of the black-box games.
#include "tests/blackbox/referee.h"

#include "board/io.h"
#include "board/movegeneration.h"
#include "board/position.h"
#include "engine/startup.h"

#include <algorithm>
#include <sstream>

namespace {

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

std::vector<std::string> splitWords(const std::string& text) {
    std::istringstream stream(text);
    std::vector<std::string> words;
    std::string word;
    while (stream >> word) {
        words.push_back(word);
    }
    return words;
}

} // namespace

void initializeReferee() {
    // The flag makes later calls cheap, so startRefereeGame can call this for each game, including
    // the short-lived copies made by isLegalBestMove.
    static bool done = false;
    if (!done) {
        done = true;
        buildDistanceTables();
        initializeAllModules();
    }
}

bool startRefereeGame(RefereeGame* game, const std::string& fen) {
    initializeReferee();
    // The game owns the context. It is allocated on the first start, reused when the same game is
    // started again, and freed by endRefereeGame.
    if (game->context == nullptr) {
        game->context = new SearchContext();
    }
    game->startFen = fen;
    game->moves.clear();
    game->keys.clear();
    if (setupPositionFromFen(game->context, fen.c_str()) != 0) {
        return false;
    }
    game->context->historyTables[0] = nullptr;
    // The start position counts as the first occurrence for the repetition rule. After n calls of
    // playRefereeMove there are n + 1 keys.
    game->keys.push_back(game->context->position.hashValue);
    return true;
}

void endRefereeGame(RefereeGame* game) {
    delete game->context;
    game->context = nullptr;
}

std::vector<std::string> legalMoveTexts(const RefereeGame* game) {
    StagedMoveList list;
    generateLegalMoves(game->context, &list);
    std::vector<std::string> texts;
    for (int32_t i = 0; i < list.count; i++) {
        char text[MOVE_TEXT_SIZE];
        // The mask drops the upper half of the list entry and keeps the 16 bits that findLegalMove
        // also returns.
        texts.push_back(moveToText(list.moves[i] & 0xffffu, text));
    }
    return texts;
}

// Compares texts instead of parsing the token, so a malformed token such as "z9z9" simply matches
// nothing and gives NO_MOVE.
Move findLegalMove(const RefereeGame* game, const std::string& token) {
    StagedMoveList list;
    generateLegalMoves(game->context, &list);
    for (int32_t i = 0; i < list.count; i++) {
        char text[MOVE_TEXT_SIZE];
        if (token == moveToText(list.moves[i] & 0xffffu, text)) {
            return list.moves[i] & 0xffffu;
        }
    }
    return NO_MOVE;
}

// The move must be legal in the current position, normally a result of findLegalMove; nothing is
// checked here.
void playRefereeMove(RefereeGame* game, Move move) {
    char text[MOVE_TEXT_SIZE];
    game->moves.push_back(moveToText(move, text));
    makeMove(game->context, move);
    // The position is copied to a local first, so that the pointer handed to setContextPosition
    // does not point into the context it changes.
    Position position = game->context->position;
    setContextPosition(game->context, &position);
    game->keys.push_back(position.hashValue);
}

GameState getGameState(const RefereeGame* game) {
    const Position* position = &game->context->position;
    // Mate and stalemate come before the draw rules: a mating move that also brings the half-move
    // clock to 100 is still a checkmate.
    if (legalMoveTexts(game).empty()) {
        return isNotInCheck(position) ? GameState::STALEMATE : GameState::CHECKMATE;
    }
    if (position->halfMoveClock >= 100) {
        return GameState::FIFTY_MOVES;
    }
    // The current position is already in keys, so a count of 3 means two earlier occurrences.
    if (std::count(game->keys.begin(), game->keys.end(), position->hashValue) >= 3) {
        return GameState::REPETITION;
    }
    return GameState::PLAYING;
}

std::string positionCommand(const RefereeGame* game, const std::vector<std::string>& extra) {
    std::string command = "position fen " + game->startFen;
    if (!game->moves.empty() || !extra.empty()) {
        command += " moves";
        for (const std::string& move : game->moves) {
            command += " " + move;
        }
        for (const std::string& move : extra) {
            command += " " + move;
        }
    }
    return command;
}

bool isLegalBestMove(const RefereeGame* game, const std::string& line, std::string* why,
                     const std::vector<std::string>& extra) {
    // The game is const and the extra moves have to be played, so everything is replayed from
    // startFen on a private copy. Failures only clear legal, which lets all paths reach
    // endRefereeGame at the bottom.
    RefereeGame copy;
    startRefereeGame(&copy, game->startFen);
    std::vector<std::string> moves = game->moves;
    moves.insert(moves.end(), extra.begin(), extra.end());
    bool legal = true;
    for (const std::string& text : moves) {
        Move move = findLegalMove(&copy, text);
        if (move == NO_MOVE) {
            *why = "the game's move " + text + " is not legal";
            legal = false;
            break;
        }
        playRefereeMove(&copy, move);
    }
    std::vector<std::string> words = splitWords(line);
    if (legal && (words.size() < 2 || words[0] != "bestmove")) {
        *why = "not a bestmove line: " + line;
        legal = false;
    }
    if (legal && words[1] == "0000") {
        // Here and below, why is filled in before the result is known, so callers may read it only
        // when the function returns false.
        legal = legalMoveTexts(&copy).empty();
        *why = "bestmove 0000 although legal moves exist";
    } else if (legal) {
        Move best = findLegalMove(&copy, words[1]);
        legal = best != NO_MOVE;
        *why = "illegal best move: " + line;
        if (legal && words.size() >= 4 && words[2] == "ponder") {
            // The ponder move answers the best move, so the best move has to be played on the copy
            // before the lookup.
            playRefereeMove(&copy, best);
            legal = findLegalMove(&copy, words[3]) != NO_MOVE;
            *why = "illegal ponder move: " + line;
        }
    }
    endRefereeGame(&copy);
    return legal;
}

bool isLegalBestMoveIn(const std::string& position, const std::string& line, std::string* why) {
    std::vector<std::string> words = splitWords(position);
    RefereeGame game;
    size_t i = 0;
    std::string fen = START_FEN;
    if (i < words.size() && words[i] == "fen") {
        fen.clear();
        // The FEN fields are joined again with single spaces until "moves" or the end of the text.
        for (i++; i < words.size() && words[i] != "moves"; i++) {
            fen += (fen.empty() ? "" : " ") + words[i];
        }
    } else if (i < words.size() && words[i] == "startpos") {
        i++;
    }
    startRefereeGame(&game, fen);
    if (i < words.size() && words[i] == "moves") {
        // The moves are stored as text without being played. That is enough, because
        // isLegalBestMove replays them from startFen and does not use this game's context or keys.
        game.moves.assign(words.begin() + static_cast<ptrdiff_t>(i) + 1, words.end());
    }
    bool legal = isLegalBestMove(&game, line, why);
    endRefereeGame(&game);
    return legal;
}
