// Transcripts of the batch runs: module self-tests (-m) and test suites (-t).
#include "tests/blackbox/blackbox.h"

namespace {

const std::string REPOSITORY = std::string(CORVANE_TEST_DATA) + "/../..";

void expectEmptyLog(const std::string& directory) {
    EXPECT_EQ(readFile(directory + "/corvane.log"), "");
}

std::vector<ExpectedLine> moduleLinesUpToTablebase() {
    return {
        "Module Io tested successfully.",
        "Module Tools tested successfully.",
        "Module Coordination tested successfully.",
        "Module Bitboard tested successfully.",
        "Module Position tested successfully.",
        "Module Fen tested successfully.",
        "Module Movegeneration tested successfully.",
        "Module Hash tested successfully.",
        "Module Matesearch tested successfully.",
        "Module Search tested successfully.",
        "Module Pgn tested successfully.",
        "Module Evaluation tested successfully.",
        "Module Xboard tested successfully.",
        "Module Tablebase tested successfully.",
    };
}

std::vector<Transcript> batchTranscripts() {
    return {
        // Without moduletest.pgn the Test module fails and the run ends.
        {"ModuleTestWithoutItsFileFails", {"-m"}, {},
         joinLines({moduleLinesUpToTablebase(), {"", "##### Moduletest failed! #####"}}), 255,
         nullptr, expectEmptyLog},
        {"MissingSuiteFileFailsSilently", {"-t", "missing.pgn"}, {}, {}, 255, nullptr,
         expectEmptyLog},
    };
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Batch, TranscriptTest, testing::ValuesIn(batchTranscripts()),
                         transcriptName);
