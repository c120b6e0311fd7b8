// Checks the generated asset folder as the game will read it: every quiz picture and interface
// icon is a PNG of the right size, every sound a clean 16-bit 44.1 kHz WAV; and the picture
// recipes against the word list and the credits. (The font chain's coverage of every text is
// font_chain_check's, and sdl_font_tests' with the game's own tables.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// CTest passes the asset folder; run by hand: VT_ASSET_DIR=build/assets tools_assets_test.
std::string AssetDir() {
  const char* dir = std::getenv("VT_ASSET_DIR");
  return dir ? dir : "build/assets";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Rows of a tools/data table, comment lines skipped, split on tabs.
std::vector<std::vector<std::string>> ReadTable(const std::string& name) {
  std::ifstream in(std::string(VT_TOOLS_DATA_DIR) + "/" + name);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, '\t')) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

uint32_t Be32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 |
         uint32_t(uint8_t(s[at + 2])) << 8 | uint32_t(uint8_t(s[at + 3]));
}
uint32_t Le32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 |
         uint32_t(uint8_t(s[at + 2])) << 16 | uint32_t(uint8_t(s[at + 3])) << 24;
}
uint16_t Le16(const std::string& s, size_t at) {
  return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8);
}

// Empty when the file is an 8-bit RGBA PNG of size x size, else what is wrong with it.
std::string PngProblem(const std::string& path, uint32_t size) {
  const std::string png = ReadFile(path);
  if (png.size() < 33) return path + ": missing or too short";
  if (png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || png.compare(12, 4, "IHDR") != 0)
    return path + ": not a PNG";
  const uint32_t w = Be32(png, 16), h = Be32(png, 20);
  const int depth = uint8_t(png[24]), colour = uint8_t(png[25]);
  if (w != size || h != size || depth != 8 || colour != 6) {
    return path + ": " + std::to_string(w) + "x" + std::to_string(h) + " depth " +
           std::to_string(depth) + " colour type " + std::to_string(colour) + ", expected " +
           std::to_string(size) + "x" + std::to_string(size) + " 8-bit RGBA";
  }
  return "";
}

TEST(Assets, EveryQuizPictureIsA512RgbaPng) {
  const auto words = ReadTable("words.tsv");
  ASSERT_EQ(words.size(), 167u) << "tools/data/words.tsv must hold the 167 quiz words";
  std::set<std::string> paths;
  for (const auto& w : words) {
    ASSERT_EQ(w.size(), 6u);
    const std::string path = "Quizs/" + w[1] + "/" + w[2];
    EXPECT_TRUE(paths.insert(path).second) << path << " appears twice";
    EXPECT_EQ(PngProblem(AssetDir() + "/" + path + ".png", 512), "");
  }
  EXPECT_EQ(PngProblem(AssetDir() + "/Quizs/Animals/elephant.png", 512), "");
  EXPECT_EQ(PngProblem(AssetDir() + "/Quizs/Desserts/pudding.png", 512), "");
  // Same picture name, two folders, two different pictures.
  EXPECT_NE(ReadFile(AssetDir() + "/Quizs/Animals/mouse.png"),
            ReadFile(AssetDir() + "/Quizs/SexagenaryCycle/mouse.png"));
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(uint8_t(c)));
  return s;
}

std::vector<std::string> Split(const std::string& s, char by) {
  std::vector<std::string> out;
  std::stringstream ss(s);
  std::string part;
  while (std::getline(ss, part, by))
    if (!part.empty()) out.push_back(part);
  return out;
}

// One recipe per word, each showing what its word names (a recipe's note never marks it as a
// stand-in "proxy" for another animal or thing), every drawing of ours present in tools/data/svg,
// and the credits the asset build wrote (CREDITS.md) naming every icon set the recipes use and
// exactly the pictures that are our own work.
TEST(Assets, PictureRecipesCoverEveryWordAndAreCredited) {
  std::set<std::string> words;
  for (const auto& w : ReadTable("words.tsv")) words.insert(w[1] + "/" + w[2]);
  // The npm package of each icon set a recipe may name, as tools/lib/iconify.py knows them.
  const std::map<std::string, std::string> packages = {{"noto", "noto"},
                                                       {"fluent", "fluent-emoji-flat"},
                                                       {"twemoji", "twemoji"},
                                                       {"openmoji", "openmoji"},
                                                       {"game-icons", "game-icons"}};
  std::set<std::string> recipes, own, sets;
  for (const auto& row : ReadTable("pictures.tsv")) {
    ASSERT_GE(row.size(), 3u) << "a pictures.tsv row needs folder, picture and recipe";
    const std::string key = row[0] + "/" + row[1];
    SCOPED_TRACE(key);
    EXPECT_TRUE(recipes.insert(key).second) << "two recipes";
    EXPECT_TRUE(words.count(key)) << "no word in words.tsv";
    if (row.size() > 3) {
      EXPECT_EQ(Lower(row[3]).find("proxy"), std::string::npos)
          << "marked as a stand-in: " << row[3];
    }
    const std::vector<std::string> parts = Split(row[2], ' ');
    ASSERT_FALSE(parts.empty());
    if (parts[0] == "svg") {
      ASSERT_EQ(parts.size(), 2u);
      EXPECT_TRUE(std::ifstream(std::string(VT_TOOLS_DATA_DIR) + "/svg/" + parts[1] + ".svg"))
          << "tools/data/svg/" << parts[1] << ".svg is missing";
    }
    if (parts[0] == "svg" || parts[0] == "drawn" || row[2].find("recolour=") != std::string::npos)
      own.insert(key);
    for (size_t i = 1; i < parts.size(); ++i) {
      for (const std::string& figure : Split(parts[i], '+')) {
        const size_t colon = figure.find(':');
        if (figure.find('=') != std::string::npos || colon == std::string::npos) continue;
        const std::string set = figure.substr(0, colon);
        EXPECT_TRUE(packages.count(set)) << "unknown icon set '" << set << "'";
        if (packages.count(set)) sets.insert(packages.at(set));
      }
    }
  }
  EXPECT_EQ(recipes.size(), words.size()) << "a word without a recipe";

  const std::string credits = ReadFile(VT_CREDITS_MD);
  ASSERT_FALSE(credits.empty()) << VT_CREDITS_MD << " is missing";
  for (const std::string& set : sets)
    EXPECT_NE(credits.find("@iconify-json/" + set + "@"), std::string::npos)
        << "CREDITS.md does not credit the icon set " << set << ": rebuild the assets";
  const std::string ownLine = "- Our own drawings: ";
  const size_t at = credits.find(ownLine);
  ASSERT_NE(at, std::string::npos) << "CREDITS.md has no line of our own drawings";
  const std::string line = credits.substr(at, credits.find('\n', at) - at);
  const size_t list = line.find("pictures: ");
  ASSERT_NE(list, std::string::npos) << line;
  std::set<std::string> credited;
  for (std::string picture : Split(line.substr(list + 10), ',')) {
    while (!picture.empty() && (picture.front() == ' ')) picture.erase(0, 1);
    while (!picture.empty() && (picture.back() == '.' || picture.back() == ' ')) picture.pop_back();
    credited.insert(picture);
  }
  EXPECT_EQ(credited, own) << "CREDITS.md names other pictures as our own: rebuild the assets";
}

TEST(Assets, InterfaceIconsAndTitle) {
  for (const auto& row : ReadTable("ui.tsv"))
    EXPECT_EQ(PngProblem(AssetDir() + "/UI/" + row[0] + ".png", 256), "");
  EXPECT_EQ(PngProblem(AssetDir() + "/UI/title.png", 512), "");
}

TEST(Assets, SoundsAreClean16BitWavs) {
  struct Clip {
    const char* name;
    double minSeconds, maxSeconds;
  };
  const Clip clips[] = {{"dufus_cartoon_mallet_melody", 15, 30},
                        {"click4", 0.01, 0.3},
                        {"Correct", 0.2, 2.5},
                        {"Wrong", 0.2, 2.5},
                        {"stadium_soccer_crowd_short_cheer", 1.5, 3.5}};
  for (const Clip& clip : clips) {
    SCOPED_TRACE(clip.name);
    const std::string wav = ReadFile(AssetDir() + "/Sounds/" + clip.name + ".wav");
    ASSERT_GE(wav.size(), 44u);
    ASSERT_EQ(wav.substr(0, 4), "RIFF");
    ASSERT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(Le16(wav, 20), 1) << "PCM";
    EXPECT_EQ(Le32(wav, 24), 44100u);
    EXPECT_EQ(Le16(wav, 34), 16);
    ASSERT_EQ(wav.substr(36, 4), "data");
    const uint32_t bytes = Le32(wav, 40);
    ASSERT_EQ(wav.size(), 44u + bytes);
    const uint16_t channels = Le16(wav, 22);
    const double seconds = bytes / (2.0 * channels * 44100);
    EXPECT_GE(seconds, clip.minSeconds);
    EXPECT_LE(seconds, clip.maxSeconds);
    int peak = 0;
    for (size_t at = 44; at + 1 < wav.size(); at += 2) {
      const int v = int16_t(Le16(wav, at));
      peak = std::max(peak, v < 0 ? -v : v);
    }
    EXPECT_LT(peak, 32000) << "clipped";
    EXPECT_GT(peak, 3000) << "nearly silent";
  }
}

}  // namespace
