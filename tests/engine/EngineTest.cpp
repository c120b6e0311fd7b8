#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/Animator.h"
#include "engine/Log.h"
#include "engine/Templates.h"
#include "engine/Ui.h"
#include "tests/engine/EngineFixture.h"

using namespace eng;

namespace {
std::vector<std::string> g_events;

// Records its lifecycle calls as "<object>:<hook>".
class Recorder : public Component {
 public:
  void Awake() override { g_events.push_back(GetObject().Name() + ":awake"); }
  void Start() override { g_events.push_back(GetObject().Name() + ":start"); }
  void Update() override { g_events.push_back(GetObject().Name() + ":update"); }
  void OnDestroy() override { g_events.push_back(GetObject().Name() + ":destroy"); }
};

// A button whose handler destroys its own object, then keeps using `this`.
class SelfDestroyer : public Component {
 public:
  void OnClick() {
    GetObject().Destroy();
    clicks++;
    lastName = GetObject().Name();
  }
  int clicks = 0;
  std::string lastName;
};

class Sequencer : public Component {
 public:
  std::vector<std::string> log;
  void Run(const std::string& tag, float wait) {
    GetWorld().StartSequence(
        this,
        Sequence().Then([this, tag] { log.push_back(tag + "1"); }).Wait(wait).Then([this, tag] {
          log.push_back(tag + "2");
        }));
  }
};

Object* MakeButton(World& w, const std::string& name, Vec2 at, Vec2 size) {
  Object* o = w.Create(name);
  o->rect.size = size;
  o->localPosition = {at.x, at.y, 0};
  o->AddComponent<Image>();
  o->AddComponent<Button>();
  return o;
}
}  // namespace

TEST_F(EngineTest, LifecycleOrderAwakeAfterWholeTemplateThenStartThenUpdateWhileShown) {
  g_events.clear();
  Templates::Register("Test/Tree", [](World& w) {
    Object* root = w.Create("root");
    root->AddComponent<Recorder>();
    Object* child = root->AddChild("child");
    child->AddComponent<Recorder>();
    // Nothing has woken while the tree is being built.
    EXPECT_TRUE(g_events.empty());
    return root;
  });
  Object* root = world.Instantiate("Test/Tree");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(g_events, (std::vector<std::string>{"root:awake", "child:awake"}));
  g_events.clear();
  Frames(1);
  EXPECT_EQ(g_events,
            (std::vector<std::string>{"root:start", "child:start", "root:update", "child:update"}));
  g_events.clear();
  root->FindChild("child")->SetShown(false);
  Frames(1);
  EXPECT_EQ(g_events, (std::vector<std::string>{"root:update"}));
  g_events.clear();
  root->Destroy();
  EXPECT_TRUE(g_events.empty()) << "OnDestroy waits for the end of the frame";
  Frames(1);
  EXPECT_EQ(g_events, (std::vector<std::string>{"child:destroy", "root:destroy"}));
}

TEST_F(EngineTest, DestroyDetachesAtOnceFreesAtEndOfFrameAndEmptiesHandles) {
  Object* parent = world.Create("parent");
  Object* a = parent->AddChild("a");
  parent->AddChild("b");
  Handle<Object> ha(a);
  a->Destroy();
  EXPECT_EQ(parent->ChildCount(), 1u);
  EXPECT_EQ(parent->Child(0)->Name(), "b");
  EXPECT_FALSE(ha);
  EXPECT_EQ(world.Find("a"), nullptr);
  a->Destroy();  // twice is harmless
  Frames(1);
  EXPECT_FALSE(ha);
}

TEST_F(EngineTest, DestroyingAnObjectInsideItsOwnPressHandlerIsSafe) {
  Object* o = MakeButton(world, "self", {0, 0}, {200, 100});
  auto* comp = o->AddComponent<SelfDestroyer>();
  o->GetComponent<Button>()->Bind(comp, &SelfDestroyer::OnClick);
  Handle<Object> h(o);
  world.PointerDown({360, 640});
  world.PointerDown({360, 640});  // a second press in the same frame finds nothing there
  Frames(1);
  EXPECT_FALSE(h);
  EXPECT_EQ(world.Find("self"), nullptr);
}

TEST_F(EngineTest, PressesReachOnlyShownInteractableTopmostButtons) {
  int lower = 0, upper = 0;
  Object* a = MakeButton(world, "lower", {0, 0}, {300, 300});
  a->GetComponent<Button>()->BindFunction([&] { ++lower; });
  Object* b = MakeButton(world, "upper", {0, 0}, {100, 100});
  b->GetComponent<Button>()->BindFunction([&] { ++upper; });
  Vec2 centre{360, 640};

  world.PointerDown(centre);
  Frames(1);
  EXPECT_EQ(upper, 1);
  EXPECT_EQ(lower, 0);

  b->GetComponent<Button>()->interactable = false;  // swallows the press, it does not fall through
  world.PointerDown(centre);
  Frames(1);
  EXPECT_EQ(upper, 1);
  EXPECT_EQ(lower, 0);

  b->SetShown(false);
  world.PointerDown(centre);
  Frames(1);
  EXPECT_EQ(lower, 1);

  Object* parent = world.Create("hidden-parent");
  parent->SetShown(false);
  Object* inner = MakeButton(world, "inner", {0, 0}, {100, 100});
  inner->SetParent(parent);
  int innerPresses = 0;
  inner->GetComponent<Button>()->BindFunction([&] { ++innerPresses; });
  world.PointerDown(centre);
  Frames(1);
  EXPECT_EQ(innerPresses, 0) << "a button under a hidden parent is not pressable";
  EXPECT_EQ(lower, 2);

  world.PointerDown({5, 5});  // nothing there
  Frames(1);
  EXPECT_EQ(lower, 2);
}

TEST_F(EngineTest, FindSeesOnlyObjectsShownInTheHierarchy) {
  Object* top = world.Create("top");
  Object* mid = top->AddChild("mid");
  mid->AddChild("leaf");
  EXPECT_EQ(world.Find("leaf"), mid->Child(0));
  mid->SetShown(false);
  EXPECT_EQ(world.Find("leaf"), nullptr);
  EXPECT_EQ(world.Find("mid"), nullptr);
  EXPECT_EQ(top->FindDescendant("leaf"), mid->Child(0)) << "direct lookups include hidden objects";
  Object* other = world.Create("leaf");
  EXPECT_EQ(world.Find("leaf"), other);
}

TEST_F(EngineTest, ScreenLoadKeepsOnlySurvivorsAndHappensAtEndOfFrame) {
  g_events.clear();
  Templates::RegisterScreen("One", [](World& w) {
    w.Create("one-a")->AddComponent<Recorder>();
    Object* keep = w.Create("keeper");
    keep->AddComponent<Recorder>();
  });
  Templates::RegisterScreen("Two", [](World& w) { w.Create("two-a"); });
  world.LoadScreen("One");  // before the first frame: at once
  EXPECT_EQ(world.ScreenName(), "One");
  Object* keeper = world.Find("keeper");
  keeper->DontDestroyOnLoad();
  Frames(1);
  world.LoadScreen("Two");
  EXPECT_NE(world.Find("one-a"), nullptr) << "the load waits for the end of the frame";
  g_events.clear();
  Frames(1);
  EXPECT_EQ(world.ScreenName(), "Two");
  EXPECT_EQ(world.Find("one-a"), nullptr);
  EXPECT_EQ(world.Find("keeper"), keeper);
  EXPECT_NE(world.Find("two-a"), nullptr);
  EXPECT_NE(std::find(g_events.begin(), g_events.end(), "one-a:destroy"), g_events.end());
  EXPECT_EQ(std::find(g_events.begin(), g_events.end(), "keeper:destroy"), g_events.end());

  Log::Clear();
  world.LoadScreen("Nowhere");
  Frames(1);
  EXPECT_EQ(world.ScreenName(), "Two");
  EXPECT_TRUE(Log::Contains("[screens] no screen named 'Nowhere'; staying on 'Two'"));
}

TEST_F(EngineTest, MissingTemplateYieldsNothingAndIsLogged) {
  Log::Clear();
  EXPECT_EQ(world.Instantiate("Prefabs/Nope"), nullptr);
  EXPECT_TRUE(Log::Contains("[templates] no template at 'Prefabs/Nope'"));
}

TEST_F(EngineTest, InstantiateTwiceGivesTwoTreesAtTheOrigin) {
  Templates::Register("Test/Box", [](World& w) {
    Object* o = w.Create("Box");
    o->localPosition = {40, 50, 0};
    return o;
  });
  Object* a = world.Instantiate("Test/Box");
  Object* b = world.Instantiate("Test/Box");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->WorldPosition(), (Vec3{0, 0, 0}));
  EXPECT_EQ(b->WorldPosition(), (Vec3{0, 0, 0}));
  EXPECT_EQ(a->Parent(), nullptr);
}

TEST_F(EngineTest, SequencesRunInGameTimeIndependentlyAndEndWithTheirOwner) {
  Object* o = world.Create("seq");
  auto* s = o->AddComponent<Sequencer>();
  s->Run("a", 0.5f);
  EXPECT_EQ(s->log, (std::vector<std::string>{"a1"})) << "the first step runs at once";
  Frames(15);  // 0.25 s
  s->Run("b", 0.5f);
  EXPECT_EQ(world.RunningSequences(s), 2u);
  Frames(15);  // 0.5 s
  EXPECT_EQ(s->log, (std::vector<std::string>{"a1", "b1", "a2"}));
  Frames(15);
  EXPECT_EQ(s->log, (std::vector<std::string>{"a1", "b1", "a2", "b2"}));
  EXPECT_EQ(world.RunningSequences(s), 0u);

  // Destroyed mid-wait: the rest never runs, nothing touches freed memory.
  Object* gone = world.Create("gone");
  auto* g = gone->AddComponent<Sequencer>();
  int after = 0;
  world.StartSequence(g, Sequence().Wait(0.1f).Then([&after] { ++after; }));
  Frames(2);
  gone->Destroy();
  Frames(30);
  EXPECT_EQ(after, 0);
}

TEST_F(EngineTest, TweenStepsRunEveryFrameFromZeroToExactlyOneThenTheSequenceGoesOn) {
  Object* o = world.Create("tween");
  auto* s = o->AddComponent<Sequencer>();
  std::vector<float> ks;
  bool after = false;
  world.StartSequence(s, Sequence().Over(0.1f, [&ks](float k) { ks.push_back(k); }).Then([&after] {
    after = true;
  }));
  ASSERT_EQ(ks, std::vector<float>{0.0f}) << "the first pose is shown at once";
  EXPECT_TRUE(world.Animating());
  Frames(7);  // 7/60 s > 0.1 s
  ASSERT_GE(ks.size(), 6u);
  for (size_t i = 1; i < ks.size(); ++i) EXPECT_GT(ks[i], ks[i - 1]);
  EXPECT_FLOAT_EQ(ks.back(), 1.0f);
  EXPECT_TRUE(after);
  EXPECT_EQ(world.RunningSequences(s), 0u);
}

TEST_F(EngineTest, KeyDownHoldsForExactlyOneFrame) {
  world.KeyDown(Key::Escape);
  Frames(1);
  EXPECT_TRUE(world.GetKeyDown(Key::Escape));
  EXPECT_FALSE(world.GetKeyDown(Key::A));
  Frames(1);
  EXPECT_FALSE(world.GetKeyDown(Key::Escape));
}

TEST_F(EngineTest, PostedFunctionsRunOnTheMainThreadAtTheNextFrame) {
  std::atomic<int> ran{0};
  std::thread::id mainId = std::this_thread::get_id(), seen;
  std::thread t([&] {
    for (int i = 0; i < 100; ++i)
      world.Post([&] {
        seen = std::this_thread::get_id();
        ++ran;
      });
  });
  t.join();
  EXPECT_EQ(ran, 0);
  Frames(1);
  EXPECT_EQ(ran, 100);
  EXPECT_EQ(seen, mainId);
}

TEST_F(EngineTest, RandomRangeIsUniformOverHalfOpenRangeAndSeedable) {
  std::vector<int> counts(5, 0);
  for (int i = 0; i < 5000; ++i) {
    int r = world.RandomRange(0, 5);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 5);
    counts[static_cast<size_t>(r)]++;
  }
  for (int c : counts) EXPECT_GT(c, 800);
  EXPECT_EQ(world.RandomRange(3, 3), 3);
  world.Seed(7);
  int a = world.RandomRange(0, 1000000);
  world.Seed(7);
  EXPECT_EQ(world.RandomRange(0, 1000000), a);
}

TEST_F(EngineTest, OnlyHttpAndHttpsLinksAreOpened) {
  struct Case {
    std::string url;
    bool opened;
  } cases[] = {
      {"https://play.example.com/store/apps/details?id=a.b", true},
      {"http://example.com/", true},
      {"HTTPS://EXAMPLE.COM", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://", false},
      {"https:///path", false},
      {"https://example.com/a b", false},
      {"https://example.com/\n--flag", false},
      {"-https://example.com", false},
      {"", false},
  };
  for (auto& c : cases) {
    backend.openedUrls.clear();
    EXPECT_EQ(world.OpenURL(c.url), c.opened) << c.url;
    EXPECT_EQ(backend.openedUrls.size(), c.opened ? 1u : 0u) << c.url;
  }
}

TEST_F(EngineTest, LinksWithoutAHandlerReachTheFailureHandler) {
  std::vector<std::string> failed;
  world.SetLinkFailureHandler([&failed](const std::string& url) { failed.push_back(url); });
  EXPECT_TRUE(world.OpenURL("https://example.com/a"));
  backend.linkHandler = false;
  EXPECT_FALSE(world.OpenURL("https://example.com/b"));
  world.LinkFailed("https://example.com/c");  // a handler that failed later
  EXPECT_EQ(failed, (std::vector<std::string>{"https://example.com/b", "https://example.com/c"}));
  // A refused scheme is not a missing handler.
  EXPECT_FALSE(world.OpenURL("file:///etc/passwd"));
  EXPECT_EQ(failed.size(), 2u);
}

TEST_F(EngineTest, AnimatorCloseClipEventDestroysThePanelOnce) {
  struct Closer : Component {
    int calls = 0;
    void DestroyParent() {
      ++calls;
      GetObject().Parent()->Destroy();
    }
  };
  Object* panel = world.Create("panel");
  Object* body = panel->AddChild("body");
  auto* closer = body->AddComponent<Closer>();
  auto* anim = body->AddComponent<Animator>();
  AnimClip open{"Open", 0.2f, {0.8f, 0.8f}, {1, 1}, 0, 1, {}};
  AnimClip close{"Close", 0.2f, {1, 1}, {0.8f, 0.8f}, 1, 0, {}};
  close.AddEvent(0.2f, closer, &Closer::DestroyParent);
  anim->AddClip(open);
  anim->AddClip(close);
  anim->AddTransition("Close", true, "Close");
  Frames(1);
  EXPECT_EQ(anim->CurrentClip(), "Open");
  EXPECT_TRUE(world.Animating());
  Frames(20);
  EXPECT_FLOAT_EQ(body->alpha, 1.0f);
  Handle<Object> h(panel);
  anim->SetBool("Close", true);
  Frames(3);
  anim->SetBool("Close", true);  // again during the closing clip
  Frames(30);
  EXPECT_FALSE(h);
  EXPECT_EQ(world.Find("panel"), nullptr);
}

TEST_F(EngineTest, DelayedDestroyHappensAfterItsTime) {
  Object* o = world.Create("fx");
  o->DontDestroyOnLoad();
  Handle<Object> h(o);
  world.DestroyAfter(o, 0.5f);
  Frames(29);
  EXPECT_TRUE(h);
  Frames(2);
  EXPECT_FALSE(h);
}

TEST(LogQuote, OutsideTextCannotBreakOrForgeALogLine) {
  const struct {
    std::string_view in;
    const char* out;
  } cases[] = {
      {"plain.key", "\"plain.key\""},
      {"", "\"\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {std::string_view("a\0b\n[error] x", 13), "\"a\\x00b\\x0a[error] x\""},
      {"\xe3\x81\x82\x7f", "\"\\xe3\\x81\\x82\\x7f\""},
  };
  for (const auto& c : cases) EXPECT_EQ(Log::Quote(c.in), c.out) << c.out;
}

namespace {
std::vector<std::pair<LogLevel, std::string>> g_written;
void Collect(LogLevel level, const std::string& line) { g_written.emplace_back(level, line); }
}  // namespace

TEST(LogWriter, GetsEveryStderrLineWholeWithItsLevelWhileStderrIsOn) {
  g_written.clear();
  Log::SetStderrWriter(&Collect);
  Log::Info("[web] one line: with \"quotes\"");
  Log::Error("[prefs] two");
  Log::Info("");
  Log::SetStderr(false);
  Log::Info("[tests] kept in memory only");
  Log::SetStderr(true);
  Log::SetStderrWriter(nullptr);
  Log::Info("[tests] back to the stream");
  const std::vector<std::pair<LogLevel, std::string>> want = {
      {LogLevel::Info, "[info] [web] one line: with \"quotes\""},
      {LogLevel::Error, "[error] [prefs] two"},
      {LogLevel::Info, "[info] "},
  };
  EXPECT_EQ(g_written, want);
  EXPECT_TRUE(Log::Contains("[tests] kept in memory only"));
}
