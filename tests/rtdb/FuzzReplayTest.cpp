// Replays the fuzz corpus through the event-stream / JSON-to-tree target, then fixed-seed
// mutations of it: the target traps when a stored-form invariant breaks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "clients/rtdb/fuzz/StreamFuzzTarget.h"

namespace rtdb {
namespace {

std::vector<std::string> Corpus() {
  std::vector<std::string> seeds;
  for (const auto& entry : std::filesystem::directory_iterator(RTDB_CORPUS_DIR)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    seeds.push_back(text.str());
  }
  return seeds;
}

void Feed(const std::string& input) {
  // Passing the length with the pointer lets zero bytes inside a seed reach the target.
  StreamFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

TEST(RtdbFuzzReplay, CorpusAndFixedMutations) {
  std::vector<std::string> seeds = Corpus();
  // Must stop the test here, since the loop below takes rng() modulo the seed count.
  ASSERT_GE(seeds.size(), 5u);
  for (const std::string& s : seeds) Feed(s);
  // The same draws come every run, but adding a corpus file changes which seeds they select.
  std::mt19937 rng(20240611);
  const std::string tokens[] = {
      "event: put\n", "event: patch\n",  "data: ", "\n\n", "\r\n",  "{", "}", "[", "]",
      "null",         "\"path\":\"/a\"", ",",      ":",    "\"0\"", "-1"};
  for (int i = 0; i < 3000; ++i) {
    std::string s = seeds[rng() % seeds.size()];
    int edits = 1 + static_cast<int>(rng() % 4);
    // An erase can empty the string, which ends the edits before rng() % 0; the empty input is
    // still fed.
    for (int e = 0; e < edits && !s.empty(); ++e) {
      size_t at = rng() % s.size();
      switch (rng() % 4) {
        case 0:
          s[at] = static_cast<char>(rng());
          break;
        case 1:
          // Erase clamps at the end: at the last byte, a count of 8 removes one.
          s.erase(at, 1 + rng() % 8);
          break;
        case 2:
          s.insert(at, tokens[rng() % std::size(tokens)]);
          break;
        case 3:
          // Needs non-empty seeds, as substr(1) throws on an empty string; a one-byte seed inserts
          // nothing.
          s.insert(at, seeds[rng() % seeds.size()].substr(1, 40));
          break;
      }
    }
    Feed(s);
  }
}

}  // namespace
}  // namespace rtdb
