// The game executable from the outside: the object dump, the prefs command, autoplay's lines.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "Version.h"

namespace fs = std::filesystem;

namespace {
struct Result {
  int status;
  std::string out;  // stdout, then stderr
};

// Runs the game (or another program, `exe`) with `args` (after the command `wrapper`, if any);
// stderr goes after stdout, marked.
Result Tazuline(const std::string& args, const std::string& wrapper = "",
                const std::string& exe = TAZULINE_EXE) {
  const std::string err =
      (fs::temp_directory_path() / ("vt-cli-err-" + std::to_string(::getpid()))).string();
  std::string cmd = wrapper + " '" + exe + "' " + args + " 2>'" + err +
                    "'; s=$?; echo '--stderr--'; cat '" + err + "'; rm -f '" + err + "'; exit $s";
  Result r{-1, ""};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  r.status = pclose(p);
  return r;
}

size_t Count(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("vt-cli-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Data() const { return "--data-dir '" + dir_.string() + "'"; }
  fs::path dir_;
};
}  // namespace

TEST_F(Cli, DumpShowsOneEmptySlotPerLetterAndTwelveTiles) {
  Result r = Tazuline("--headless --screen Game --frames 3 --dump " + Data());
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("[info] Index: 0"), std::string::npos);
  EXPECT_EQ(Count(r.out, "\n    Prefabs/Block\n"), 2u) << "ぞう has two letters";
  EXPECT_EQ(Count(r.out, "\n    Tile"), 12u);
  EXPECT_NE(r.out.find("  GameEnd [hidden]\n"), std::string::npos);
  // Every label stays on its line: the two-line panel texts are escaped.
  EXPECT_EQ(r.out.find("TxtFreeCoinShare text=\"FREE COINS!\n"), std::string::npos);
  EXPECT_NE(r.out.find("TxtFreeCoinShare text=\"FREE COINS!\\nSHARE THE WORD\""),
            std::string::npos);

  ASSERT_EQ(Tazuline("prefs set KEY_QUIZ_INDEX 123 " + Data()).status, 0);
  r = Tazuline("--headless --screen Game --frames 3 --dump " + Data());
  EXPECT_NE(r.out.find("[info] Index: 123"), std::string::npos);
  EXPECT_EQ(Count(r.out, "\n    Prefabs/Block\n"), 8u) << "ごしきとうがらし has eight letters";
}

TEST_F(Cli, DumpShowsTheWordNumberAndTheWonWordsCard) {
  Result r = Tazuline("--headless --screen Game --frames 3 --dump " + Data());
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("TxtWordNumber text=\"1 / 167\""), std::string::npos) << r.out;

  r = Tazuline("--headless --screen Game --autoplay 1 --dump " + Data());
  ASSERT_EQ(r.status, 0) << r.out;
  for (const char* label : {"TxtWordKana text=\"ぞう\"", "TxtWordRomaji text=\"zō\"",
                            "TxtWordMeaning text=\"elephant\""})
    EXPECT_NE(r.out.find(label), std::string::npos) << label;

  fs::remove_all(dir_);
  ASSERT_EQ(Tazuline("prefs set KEY_LANGUAGE 1 " + Data()).status, 0);
  r = Tazuline("--headless --screen Game --autoplay 1 --dump " + Data());
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("TxtWordMeaning text=\"ช้าง\""), std::string::npos);
}

TEST_F(Cli, PrefsCommandReadsWritesAndRefusesBadValues) {
  struct Case {
    std::string args;
    int exit;
    std::string out;
  } cases[] = {
      {"prefs get KEY_COIN_AMOUNT", 1, "no key 'KEY_COIN_AMOUNT'"},
      {"prefs set KEY_COIN_AMOUNT 250", 0, ""},
      {"prefs get KEY_COIN_AMOUNT", 0, "250\n"},
      {"prefs set KEY_COIN_AMOUNT 2147483648", 2, "not a 32-bit whole number"},
      {"prefs set KEY_COIN_AMOUNT 12abc", 2, "not a 32-bit whole number"},
      {"prefs get KEY_COIN_AMOUNT", 0, "250\n"},
      {"prefs set KEY_LANGUAGE -1", 0, ""},
      {"prefs list", 0, "KEY_COIN_AMOUNT 250\nKEY_LANGUAGE -1\n"},
      {"prefs delete KEY_LANGUAGE", 0, ""},
      {"prefs list", 0, "KEY_COIN_AMOUNT 250\n--stderr--"},
      {"prefs frobnicate", 2, "usage: tazuline prefs"},
  };
  for (auto& c : cases) {
    Result r = Tazuline(c.args + " " + Data());
    EXPECT_EQ(WEXITSTATUS(r.status), c.exit) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << c.args << "\n" << r.out;
  }
}

// A store that cannot take the value reads it back from memory until it closes; the command asks
// the store whether it was saved.
TEST_F(Cli, PrefsCommandOnAReadOnlyStoreSaysNothingWasSaved) {
  ASSERT_EQ(Tazuline("prefs set KEY_COIN_AMOUNT 250 " + Data()).status, 0);
  fs::permissions(dir_ / "prefs.sqlite3", fs::perms::owner_read | fs::perms::group_read);
  for (const char* args : {"prefs set KEY_COIN_AMOUNT 300", "prefs delete KEY_COIN_AMOUNT"}) {
    Result r = Tazuline(std::string(args) + " " + Data());
    EXPECT_EQ(WEXITSTATUS(r.status), 1) << args << "\n" << r.out;
    EXPECT_NE(r.out.find("read-only"), std::string::npos) << args << "\n" << r.out;
  }
  EXPECT_EQ(Tazuline("prefs get KEY_COIN_AMOUNT " + Data()).out.substr(0, 4), "250\n");
}

TEST_F(Cli, AutoplayPrintsOneLinePerRoundAndBadArgumentsAreRefused) {
  Result r = Tazuline("--headless --screen Game --autoplay 3 " + Data());
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("round 0 ぞう 5\nround 1 うま 10\nround 2 うさぎ 15\n"), std::string::npos)
      << r.out;

  for (const char* bad :
       {"--frames -1", "--frames x", "--seed 4294967296", "--nope", "--data-dir"}) {
    Result b = Tazuline(std::string("--headless ") + bad);
    EXPECT_EQ(WEXITSTATUS(b.status), 2) << bad;
    EXPECT_NE(b.out.find("usage: tazuline"), std::string::npos) << bad;
  }
}

// Saved values the game did not write itself, and the last word's edges, through the real
// executable: each row seeds a fresh store, runs one session, and reads the store back.
TEST_F(Cli, SavedIndexAtItsEdgesPlaysTheRightWordAndKeepsTheBest) {
  const std::string absent = "absent";
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> seed;  // prefs set KEY VALUE
    std::string run;
    std::vector<std::string> out;                            // each must appear in the output
    std::vector<std::pair<std::string, std::string>> after;  // prefs get KEY, or absent
  } cases[] = {
      {"IndexAtInt32MaxPlaysWordZeroWithoutOverflow",
       {{"KEY_QUIZ_INDEX", "2147483647"}, {"KEY_COIN_AMOUNT", "100"}},
       "--screen Game --autoplay 1",
       {"[error] [progress] saved KEY_QUIZ_INDEX 2147483647 is outside 0..166",
        "round 0 ぞう 105\n"},
       {{"KEY_QUIZ_INDEX", "1"}, {"KEY_QUIZ_BEST", "1"}, {"KEY_QUIZ_COMPLETE", absent}}},
      {"NegativeIndexShownDirectlyIsWordZero",
       {{"KEY_QUIZ_INDEX", "-1"}},
       "--screen Game --frames 3 --dump",
       {"[error] [progress] saved KEY_QUIZ_INDEX -1 is outside 0..166", "[info] Index: 0\n",
        "\n  Blocks\n    Prefabs/Block\n      HitArea\n      Well\n      Given [hidden]\n        "
        "Bulb\n      Text text=\"\"\n    Prefabs/Block\n      HitArea\n      Well\n      Given "
        "[hidden]\n        Bulb\n      Text text=\"\"\n  GuessAnswer"},
       {{"KEY_QUIZ_INDEX", "-1"}, {"KEY_QUIZ_BEST", absent}}},
      {"NegativeIndexThroughPlayIsWordZero",
       {{"KEY_QUIZ_INDEX", "-1"}},
       "--autoplay 1",
       {"[error] [progress] saved KEY_QUIZ_INDEX -1 is outside 0..166", "round 0 ぞう 105\n"},
       {{"KEY_QUIZ_INDEX", "1"}, {"KEY_QUIZ_BEST", "1"}}},
      {"IndexPastTheListThroughPlayIsWordZero",
       {{"KEY_QUIZ_INDEX", "167"}},
       "--autoplay 1",
       {"[error] [progress] saved KEY_QUIZ_INDEX 167 is outside 0..166", "round 0 ぞう 105\n"},
       {{"KEY_QUIZ_INDEX", "1"}, {"KEY_QUIZ_COMPLETE", absent}}},
      {"LastWordNotYetWonPlaysItThenMarksTheListComplete",
       {{"KEY_QUIZ_INDEX", "166"}},
       "--autoplay 1",
       {"round 166 プリン 105\n"},
       {{"KEY_QUIZ_INDEX", "166"}, {"KEY_QUIZ_COMPLETE", "1"}, {"KEY_QUIZ_BEST", "167"}}},
      {"CompleteListRestartsAndTheBestStays",
       {{"KEY_QUIZ_INDEX", "166"}, {"KEY_QUIZ_COMPLETE", "1"}, {"KEY_QUIZ_BEST", "167"}},
       "--autoplay 1",
       {"[info] Reset Game", "round 0 ぞう 105\n"},
       {{"KEY_QUIZ_INDEX", "1"}, {"KEY_QUIZ_COMPLETE", absent}, {"KEY_QUIZ_BEST", "167"}}},
      {"WholeListFromHomeThenPlayRestarts",
       {},
       "--autoplay 168",
       {"round 166 プリン 935\n", "[info] Reset Game", "round 0 ぞう 940\n"},
       {{"KEY_QUIZ_INDEX", "1"}, {"KEY_QUIZ_COMPLETE", absent}, {"KEY_QUIZ_BEST", "167"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    for (const auto& [key, value] : c.seed)
      ASSERT_EQ(Tazuline("prefs set " + key + " " + value + " " + Data()).status, 0);
    const Result r = Tazuline("--headless " + c.run + " " + Data());
    EXPECT_EQ(r.status, 0) << r.out;
    for (const std::string& text : c.out)
      EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
    for (const auto& [key, value] : c.after) {
      const Result got = Tazuline("prefs get " + key + " " + Data());
      if (value == absent)
        EXPECT_NE(got.out.find("no key '" + key + "'"), std::string::npos)
            << key << ": " << got.out;
      else
        EXPECT_EQ(got.out.substr(0, got.out.find("--stderr--")), value + "\n") << key;
    }
  }
}

// A message pop-up over what autoplay must press (the online leaderboard could not start: a
// database address the game refuses, a data folder it cannot write) is dismissed as a player
// would, and the rounds are played; autoplay never spins on under it.
TEST_F(Cli, AutoplayUnderAPopUpDismissesItAndPlaysOn) {
  // Root writes into any folder: the read-only run is then made as the unprivileged "nobody".
  const bool root = ::geteuid() == 0;
  const std::string asNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups";
  const struct {
    const char* what;
    std::string args;
    bool readOnly;
    const char* popUp;
    const char* rounds;
  } cases[] = {
      {"a database address that is refused", "--database-url http://db.example:1", false,
       "Could not resolve all Firebase dependencies: UnavailableInvalid",
       "round 0 ぞう 105\nround 1 うま 110\n"},
      // Nothing can be saved: the session plays on from what it wrote in memory, and none of it
      // reaches the folder. Two pop-ups compete here (the save notice, and the board's check that
      // cannot create its file): whichever shows first is dismissed, on a slow machine too.
      {"a read-only data folder", "", true, "", "round 0 ぞう 105\nround 1 うま 110\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::string wrapper = "timeout 60";
    if (c.readOnly) {
      fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
      if (root) {
        if (Tazuline("--help", asNobody).status != 0) {
          ADD_FAILURE() << "cannot run the game as nobody for the read-only case";
          continue;
        }
        wrapper += " " + asNobody;
      }
    }
    const Result r = Tazuline("--headless --autoplay 2 " + c.args + " " + Data(), wrapper);
    EXPECT_EQ(WEXITSTATUS(r.status), 0) << "124: still running after 60 s\n" << r.out;
    EXPECT_NE(r.out.find(std::string("[info] [autoplay] dismissed the pop-up \"") + c.popUp),
              std::string::npos)
        << r.out;
    if (c.readOnly) {
      EXPECT_NE(r.out.find("progress cannot be saved: the save folder is read-only"),
                std::string::npos)
          << r.out;
    }
    EXPECT_NE(r.out.find(c.rounds), std::string::npos) << r.out;
    if (c.readOnly) {
      EXPECT_TRUE(fs::is_empty(dir_)) << "nothing was written";
    }
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
  }
}

TEST(CliDatabase, AnUnusableDatabaseAddressIsAnErrorAndAPopUpNotTheLocalBoard) {
  const fs::path dir = fs::temp_directory_path() / ("vt-cli-db-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const char* url : {"http://db.example", "db.example", "7"}) {
    SCOPED_TRACE(url);
    {
      std::ofstream settings(dir / "settings.json");
      const bool text = std::string(url) != "7";
      settings << "{\"reachability\": \"local\", \"database_url\": " << (text ? "\"" : "") << url
               << (text ? "\"" : "") << "}";
    }
    // The check's answer comes from the client's thread: frames enough for it on a busy machine.
    Result r = Tazuline("--headless --frames 600 --dump --data-dir '" + dir.string() + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Count(r.out, "[error] [settings]"), 1u) << r.out;
    EXPECT_NE(r.out.find("'database_url'"), std::string::npos);
    EXPECT_NE(r.out.find("the online leaderboard is off"), std::string::npos);
    EXPECT_NE(
        r.out.find("text=\"Could not resolve all Firebase dependencies: UnavailableInvalid\""),
        std::string::npos)
        << r.out;
    EXPECT_FALSE(fs::exists(dir / "rtdb.sqlite3")) << "the embedded board took its place";
  }
  fs::remove_all(dir);
}

TEST_F(Cli, BothProgramsPrintTheProjectVersion) {
  for (const char* exe : {TAZULINE_EXE, TAZULINE_DB_EXE}) {
    Result r = Tazuline("--version", "", exe);
    EXPECT_EQ(r.status, 0) << exe;
    EXPECT_EQ(r.out, fs::path(exe).filename().string() + " " + VT_VERSION + "\n--stderr--\n");
  }
}

// An installed tree (<prefix>/games/tazuline beside <prefix>/share/games/velmora-tazuline) plays
// from its own assets with no variable or option; without that folder the build's own applies,
// and VT_ASSET_DIR and --assets still win over both.
TEST_F(Cli, AnInstalledTreeFindsItsAssetsFromTheExecutablesPlace) {
  const char* real = std::getenv("VT_ASSET_DIR");
  ASSERT_TRUE(real && *real) << "CTest gives the build's asset folder";
  fs::create_directories(dir_ / "games");
  fs::create_directories(dir_ / "share/games");
  const fs::path exe = dir_ / "games/tazuline";
  fs::copy_file(TAZULINE_EXE, exe);
  const fs::path installed = dir_ / "share/games/velmora-tazuline";
  fs::create_directory_symlink(real, installed);
  const std::string data = "--data-dir '" + (dir_ / "data").string() + "'";
  struct Case {
    std::string wrapper, args, assets;
  };
  const std::vector<Case> cases = {
      {"env -u VT_ASSET_DIR", "", installed.string()},
      {"env VT_ASSET_DIR=" + std::string(real), "", real},
      {"env -u VT_ASSET_DIR", "--assets '" + std::string(real) + "'", real},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wrapper + " " + c.args);
    Result r = Tazuline("--headless --frames 2 " + c.args + " " + data, c.wrapper, exe.string());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("[app] assets: " + c.assets + "\n"), std::string::npos) << r.out;
  }
  // A folder without the generated files is not taken for the assets.
  fs::remove(installed);
  fs::create_directories(installed);
  Result r = Tazuline("--headless --frames 2 " + data, "env -u VT_ASSET_DIR", exe.string());
  EXPECT_EQ(r.out.find("[app] assets: " + installed.string()), std::string::npos) << r.out;
}
