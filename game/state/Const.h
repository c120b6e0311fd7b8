#pragma once
// Named constants shared by every screen and service: screen names, UI template paths and object
// names, preference keys, coin values, fixed texts, store addresses and the two kana tables.
// Only static members; Const is never instantiated.
#include <array>
#include <cstdint>
#include <string>

class Const {
 public:
  Const() = delete;

  // --- Screens -------------------------------------------------------------------------------
  inline static const std::string SCENE_HOME = "Home";
  inline static const std::string SCENE_GAME = "Game";

  // --- UI templates: resource path, and the name the new object is given --------------------
  inline static const std::string PREFAB_PATH_POPUP = "Prefabs/PopUp";
  inline static const std::string PREFAB_NAME_POPUP = "PopUp";
  inline static const std::string PREFAB_PATH_LOADING = "Prefabs/Loading";
  inline static const std::string PREFAB_NAME_LOADING = "Loading";
  // An answer slot is named after its template's whole resource path.
  inline static const std::string PREFAB_PATH_BLOCK = "Prefabs/Block";
  inline static const std::string PREFAB_NAME_BLOCK = "Prefabs/Block";
  inline static const std::string PREFAB_PATH_UI_CREDITS = "Prefabs/UICredits";
  inline static const std::string PREFAB_NAME_UI_CREDITS = "UICredits";
  inline static const std::string PREFAB_PATH_UI_SETTINGS = "Prefabs/UISettings";
  inline static const std::string PREFAB_NAME_UI_SETTINGS = "UISettings";
  inline static const std::string PREFAB_PATH_UI_MORE_APPS = "Prefabs/UIMoreApps";
  inline static const std::string PREFAB_NAME_UI_MORE_APPS = "UIMoreApps";
  inline static const std::string PREFAB_PATH_UI_APP = "Prefabs/UIApp";
  inline static const std::string PREFAB_NAME_UI_APP = "UIApp";
  inline static const std::string PREFAB_PATH_UI_LEADERBOARD = "Prefabs/UILeaderboard";
  inline static const std::string PREFAB_NAME_UI_LEADERBOARD = "UILeaderboard";
  inline static const std::string PREFAB_PATH_UI_MY_WORDS = "Prefabs/UIMyWords";
  inline static const std::string PREFAB_NAME_UI_MY_WORDS = "UIMyWords";

  // --- Preference keys (the value is the key text stored on the device) ----------------------
  // 0-based position of the round to play next.
  inline static const std::string KEY_QUIZ_INDEX = "KEY_QUIZ_INDEX";
  // Non-zero once the last word has been won; Play then starts the list again and deletes it.
  inline static const std::string KEY_QUIZ_COMPLETE = "KEY_QUIZ_COMPLETE";
  // The most words solved in one pass through the list (highest index + 1 reached); the online
  // leaderboard is sent this, so a replay never lowers the player's row.
  inline static const std::string KEY_QUIZ_BEST = "KEY_QUIZ_BEST";
  // The coin balance.
  inline static const std::string KEY_COIN_AMOUNT = "KEY_COIN_AMOUNT";
  // 0: English; any other value: Thai.
  inline static const std::string KEY_LANGUAGE = "KEY_LANGUAGE";
  // 1: background music on; any other value: off.
  inline static const std::string KEY_BG_MUSIC = "KEY_BG_MUSIC";
  // 1: sound effects on; any other value: off.
  inline static const std::string KEY_SOUND_EFFECT = "KEY_SOUND_EFFECT";
  // Non-zero once the one-time reward has been paid.
  inline static const std::string KEY_ALREADY_RATE_US = "KEY_ALREADY_RATE_US";
  // Stored under this exact text on every device already in the field; do not correct it.
  inline static const std::string KEY_ALREADY_WATCH_VIDEO = "KEY_ALREDY_WATCH_VIDEO";
  inline static const std::string KEY_ALREADY_SHARE = "KEY_ALREADY_SHARE";
  // The word records' version (game/state/WordRecords.h, which names the per-word keys
  // "KEY_WORD_<i>_<FIELD>"); absent in a store written before them.
  inline static const std::string KEY_WORD_RECORDS = "KEY_WORD_RECORDS";
  inline static const std::string KEY_WORD_PREFIX = "KEY_WORD_";
  // The latest day number the game has counted with: a clock set back never brings it earlier,
  // so what was due stays due.
  inline static const std::string KEY_DAY_SEEN = "KEY_DAY_SEEN";
  // The daily streak: days in a row with a round won, and the day of the latest round won.
  inline static const std::string KEY_STREAK_DAYS = "KEY_STREAK_DAYS";
  inline static const std::string KEY_STREAK_LAST_DAY = "KEY_STREAK_LAST_DAY";
  // Bit k set once a hint of kind k (GPGSManager::HintKind) has been paid for, so its achievement
  // can be reported when the player signs in later.
  inline static const std::string KEY_HINT_KINDS_USED = "KEY_HINT_KINDS_USED";

  // --- Coin values ---------------------------------------------------------------------------
  inline static constexpr int32_t VALUE_COIN_STARTER_KIT = 100;
  inline static constexpr int32_t VALUE_COIN_WIN_ADD = 5;
  // Paid for a review round of a word already solved.
  inline static constexpr int32_t VALUE_COIN_REVIEW_ADD = 2;
  inline static constexpr int32_t VALUE_HINT_REMOVE_LETTER = 5;
  inline static constexpr int32_t VALUE_HINT_A_LETTER = 15;
  inline static constexpr int32_t VALUE_SOLVED_QUIZ = 30;
  inline static constexpr int32_t VALUE_REWARD_FIRST_WATCH_VIDEO = 50;
  inline static constexpr int32_t VALUE_REWARD_WATCH_VIDEO = 5;
  inline static constexpr int32_t VALUE_REWARD_RATE_US = 50;
  inline static constexpr int32_t VALUE_REWARD_FIRST_SHARE = 50;

  // --- Texts ---------------------------------------------------------------------------------
  inline static const std::string VALUE_FIREBASE_LEADERBOARD_USERNAME = "Anonymous";
  inline static const std::string TXT_OK = "OK";
  // Animator boolean parameter that plays a panel's closing animation.
  inline static const std::string ANIM_MENU_CLOSE = "Close";

  // --- Store addresses -----------------------------------------------------------------------
  // Deployment values of the store pages; the app sets them from its settings file at start-up,
  // before any screen opens. Query values are given unencoded; "+" is kept as the store's own
  // spelling of a space.
  struct StoreSettings {
    std::string host = "https://play.google.com";
    std::string packageName = "com.velmoratazuline.quiz";
    std::string developerId = "Velmora+Tazuline+Studio";
  };
  static void SetStoreSettings(const StoreSettings& settings);
  static const StoreSettings& GetStoreSettings();
  // "<host>/store/apps/details?id=<package>": the game's own store page (rate buttons).
  static std::string URL_RATE_US_AOS();
  // "<host>/store/apps/dev?id=<developer>": the developer's store page (more-games button).
  static std::string URL_MORE_GAMES_AOS();

  // --- Kana tables ---------------------------------------------------------------------------
  // Aligned: KATAKANA[k] is the katakana form of HIRAGANA[k]. Order: the 46 plain letters in chart
  // order, the voiced g, z, d, b rows, the p row, then small ya, yu, yo. One code unit each.
  // The long-vowel mark and the small tsu are in neither table.
  inline static constexpr int KANA_COUNT = 74;
  // clang-format off
  inline static const std::array<std::u16string, KANA_COUNT> HIRAGANA = {
      u"あ", u"い", u"う", u"え", u"お",
      u"か", u"き", u"く", u"け", u"こ",
      u"さ", u"し", u"す", u"せ", u"そ",
      u"た", u"ち", u"つ", u"て", u"と",
      u"な", u"に", u"ぬ", u"ね", u"の",
      u"は", u"ひ", u"ふ", u"へ", u"ほ",
      u"ま", u"み", u"む", u"め", u"も",
      u"や", u"ゆ", u"よ",
      u"ら", u"り", u"る", u"れ", u"ろ",
      u"わ", u"を", u"ん",
      u"が", u"ぎ", u"ぐ", u"げ", u"ご",
      u"ざ", u"じ", u"ず", u"ぜ", u"ぞ",
      u"だ", u"ぢ", u"づ", u"で", u"ど",
      u"ば", u"び", u"ぶ", u"べ", u"ぼ",
      u"ぱ", u"ぴ", u"ぷ", u"ぺ", u"ぽ",
      u"ゃ", u"ゅ", u"ょ",
  };
  inline static const std::array<std::u16string, KANA_COUNT> KATAKANA = {
      u"ア", u"イ", u"ウ", u"エ", u"オ",
      u"カ", u"キ", u"ク", u"ケ", u"コ",
      u"サ", u"シ", u"ス", u"セ", u"ソ",
      u"タ", u"チ", u"ツ", u"テ", u"ト",
      u"ナ", u"ニ", u"ヌ", u"ネ", u"ノ",
      u"ハ", u"ヒ", u"フ", u"ヘ", u"ホ",
      u"マ", u"ミ", u"ム", u"メ", u"モ",
      u"ヤ", u"ユ", u"ヨ",
      u"ラ", u"リ", u"ル", u"レ", u"ロ",
      u"ワ", u"ヲ", u"ン",
      u"ガ", u"ギ", u"グ", u"ゲ", u"ゴ",
      u"ザ", u"ジ", u"ズ", u"ゼ", u"ゾ",
      u"ダ", u"ヂ", u"ヅ", u"デ", u"ド",
      u"バ", u"ビ", u"ブ", u"ベ", u"ボ",
      u"パ", u"ピ", u"プ", u"ペ", u"ポ",
      u"ャ", u"ュ", u"ョ",
  };
  // clang-format on
};
