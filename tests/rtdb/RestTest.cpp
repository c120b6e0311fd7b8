// The REST client against tazuline-db started on a free loopback port: listeners, ETag
// transactions, racing AddScore-like submissions, a server killed and restarted, bad requests,
// rules lacking an index, the access token (required, revoked mid-stream), and writes whose
// answers a proxy cut.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <list>
#include <random>
#include <set>
#include <thread>

#include "clients/rtdb/App.h"
#include "clients/rtdb/Http.h"
#include "engine/Log.h"
#include "game/services/AddScoreTransaction.h"
#include "tests/rtdb/Scenarios.h"
#include "tests/rtdb/TestUtil.h"

namespace rtdb {
namespace {

using test::Await;
using test::Recorder;
using test::ServerProcess;
using test::TempDir;

Value J(const char* text) { return Value::parse(text); }

class RtdbRest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(StartServer({})); }
  bool StartServer(std::vector<std::string> extra, int port = 0) {
    std::vector<std::string> args{
        "--port", std::to_string(port), "--data-dir", _Dir.Path() + "/db", "--keepalive-ms", "200"};
    args.insert(args.end(), extra.begin(), extra.end());
    return _Server.Start(args);
  }
  Config ClientConfig(const std::string& token = "") const {
    Config c;
    c.DatabaseUrl = _Server.Url();
    c.AccessToken = token;
    c.RequestTimeoutMs = 5000;
    c.StreamStallMs = 3000;
    c.ReconnectMinMs = 50;
    c.ReconnectMaxMs = 200;
    return c;
  }
  TempDir _Dir;
  ServerProcess _Server;
};

TEST_F(RtdbRest, ListenerGetsTheInitialValueThenUpdatesInQueryOrder) {
  auto writer = Open(ClientConfig());
  auto reader = Open(ClientConfig());
  ASSERT_FALSE(Await(writer->GetReference("leaderboard")
                         .SetValueAsync(J(R"([{"name":"a","score":10},{"name":"b","score":30}])")))
                   .IsFaulted());
  Recorder rec;
  reader->GetReference("leaderboard").OrderByChild("score").ValueChanged(rec.Listener());
  ASSERT_TRUE(rec.WaitForValue(J(R"([{"name":"a","score":10},{"name":"b","score":30}])")));

  Await(writer->GetReference("leaderboard/1/score").SetValueAsync(5));
  ASSERT_TRUE(rec.WaitForValue(J(R"([{"name":"a","score":10},{"name":"b","score":5}])")));
  std::vector<std::string> order;
  for (const DataSnapshot& c : rec.Events().back().Snapshot()->Children()) order.push_back(c.Key());
  EXPECT_EQ(order, (std::vector<std::string>{"1", "0"}));

  Await(writer->GetReference("leaderboard").UpdateChildrenAsync(J(R"({"0":null,"2/name":"c"})")));
  ASSERT_TRUE(rec.WaitForValue(J(R"([null,{"name":"b","score":5},{"name":"c"}])")));
  Await(writer->RootReference().SetValueAsync(nullptr));
  ASSERT_TRUE(rec.WaitForValue(Value()));
  for (const auto& e : rec.Events()) EXPECT_EQ(e.Error(), nullptr);
}

TEST_F(RtdbRest, StaleETagGets412WithTheNewValueAndTheTransactionRetries) {
  HttpLimits limits;
  limits.allowHttp = true;
  HttpSession http(limits);
  const std::string url = _Server.Url() + "/counter.json";
  HttpResponse first = http.Request("GET", url, "", {"X-Firebase-ETag: true"});
  ASSERT_EQ(first.status, 200);
  ASSERT_FALSE(first.etag.empty());
  EXPECT_EQ(http.Request("PUT", url, "2", {"if-match: " + first.etag}).status, 200);
  HttpResponse stale = http.Request("PUT", url, "3", {"if-match: " + first.etag});
  EXPECT_EQ(stale.status, 412);
  EXPECT_EQ(J(stale.body.c_str()), 2);
  ASSERT_FALSE(stale.etag.empty());
  EXPECT_NE(stale.etag, first.etag);
  EXPECT_EQ(http.Request("PUT", url, "3", {"if-match: " + stale.etag}).status, 200);

  auto db = Open(ClientConfig());
  auto other = Open(ClientConfig());
  test::ExpectTransactionRetriesOnAConcurrentChange(*db, *other);
}

TEST_F(RtdbRest, ContendingClientsLoseNoCommit) {
  std::vector<std::unique_ptr<Database>> clients;
  for (int i = 0; i < 4; ++i) clients.push_back(Open(ClientConfig()));
  test::ExpectContendingIncrementsLoseNoCommit(clients, 25, /*mayGiveUp=*/true);
}

TEST_F(RtdbRest, TwoClientsRacingSubmissionsKeepTheTopTwentyFive) {
  constexpr int EACH = 40;
  std::vector<int32_t> scores(2 * EACH);
  for (int i = 0; i < 2 * EACH; ++i) scores[i] = i * 3;
  std::shuffle(scores.begin(), scores.end(), std::mt19937(7));
  auto a = Open(ClientConfig());
  auto b = Open(ClientConfig());
  std::vector<std::pair<std::string, Task<DataSnapshot>>> submitted;
  for (int i = 0; i < EACH; ++i) {
    for (int c = 0; c < 2; ++c) {
      std::string name = "p" + std::to_string(c) + "-" + std::to_string(i);
      int32_t score = scores[2 * i + c];
      Database& db = c == 0 ? *a : *b;
      submitted.emplace_back(
          name,
          db.GetReference("leaderboard").RunTransaction([name, score](const MutableData& current) {
            return AddScoreTransaction(current, name, score, "Anonymous").result;
          }));
    }
  }
  std::map<std::string, int32_t> scoreOf;
  for (int i = 0; i < EACH; ++i) {
    for (int c = 0; c < 2; ++c)
      scoreOf["p" + std::to_string(c) + "-" + std::to_string(i)] = scores[2 * i + c];
  }
  std::set<std::string> committed;
  for (auto& [name, task] : submitted) {
    Await(task);
    if (!task.IsFaulted()) {
      committed.insert(name);
    } else {
      EXPECT_NE(task.Exception().find("aborted by its update step"), std::string::npos)
          << task.Exception();
    }
  }
  Value board = Await(a->GetReference("leaderboard").GetValueAsync()).Result()->GetValue();
  ASSERT_TRUE(board.is_array());
  ASSERT_EQ(board.size(), 25u);
  std::set<std::string> onBoard;
  for (const Value& entry : board) {
    ASSERT_TRUE(entry.is_object() && entry["name"].is_string() &&
                entry["score"].is_number_integer())
        << entry.dump();
    EXPECT_EQ(entry["score"].get<int32_t>(), scoreOf[entry["name"].get<std::string>()]);
    onBoard.insert(entry["name"].get<std::string>());
  }
  // Each commit keeps the 25 highest so far, so the board is the 25 highest of all submissions,
  // and each of those committed.
  std::vector<std::pair<int32_t, std::string>> ranked;
  for (auto& [name, score] : scoreOf) ranked.emplace_back(score, name);
  std::sort(ranked.rbegin(), ranked.rend());
  std::set<std::string> top;
  for (int i = 0; i < 25; ++i) top.insert(ranked[i].second);
  EXPECT_EQ(onBoard, top);
  for (const std::string& name : top) EXPECT_TRUE(committed.count(name)) << name;
}

TEST_F(RtdbRest, ListenerResynchronisesAfterTheServerIsKilledAndRestarted) {
  auto db = Open(ClientConfig());
  Await(db->GetReference("game/state").SetValueAsync("one"));
  Recorder rec;
  db->GetReference("game").ValueChanged(rec.Listener());
  ASSERT_TRUE(rec.WaitForValue(J(R"({"state":"one"})")));
  const int port = _Server.Port();
  _Server.Kill();
  ASSERT_TRUE(StartServer({}, port));
  auto writer = Open(ClientConfig());
  ASSERT_FALSE(Await(writer->GetReference("game/state").SetValueAsync("two")).IsFaulted());
  EXPECT_TRUE(rec.WaitForValue(J(R"({"state":"two"})")));
  for (const auto& e : rec.Events()) EXPECT_EQ(e.Error(), nullptr);
  // The tree written before the kill survived it.
  EXPECT_EQ(Await(writer->GetReference("game").GetValueAsync()).Result()->GetValue(),
            J(R"({"state":"two"})"));
}

TEST_F(RtdbRest, BadRequestsGetAnErrorAnswerAndTheServerStaysUp) {
  const std::string some(64u << 10, 'x');
  struct Case {
    std::string request;
    int status;
    bool json;  // answered by the protocol, with an {"error": ...} body
  } cases[] = {
      {"GET /a.json HTTP/9.9\r\n\r\n", 505, false},
      {"GET /a HTTP/1.1\r\n\r\n", 400, true},
      {"GET /a.b/c.json HTTP/1.1\r\n\r\n", 400, true},
      {"GET /a.json?orderBy=score HTTP/1.1\r\n\r\n", 400, true},
      {"GET /a.json?limitToFirst=1 HTTP/1.1\r\n\r\n", 400, true},
      {"PUT /a.json HTTP/1.1\r\nContent-Length: 5\r\n\r\n{bad}", 400, true},
      {"PUT /a.json HTTP/1.1\r\nContent-Length: 9\r\n\r\n{\"a.b\":1}", 400, true},
      {"PATCH /a.json HTTP/1.1\r\nContent-Length: 1\r\n\r\n5", 400, true},
      {"PUT /a.json HTTP/1.1\r\nContent-Length: 17000000\r\n\r\n" + some, 400, true},
      {"GET /a.json HTTP/1.1\r\nX-Big: " + std::string(40000, 'h') + "\r\n\r\n", 431, true},
      {"BREW /a.json HTTP/1.1\r\nContent-Length: 1\r\n\r\n1", 405, true},
  };
  for (const Case& c : cases) {
    std::string answer = test::RawHttp(_Server.Port(), c.request);
    EXPECT_EQ(test::StatusOf(answer), c.status) << c.request.substr(0, 60);
    if (!c.json) continue;
    Value body = Value::parse(test::BodyOf(answer), nullptr, false);
    EXPECT_TRUE(body.is_object() && body["error"].is_string()) << answer.substr(0, 200);
  }
  // A request line that is not HTTP gets no answer, and the server stays up.
  test::RawHttp(_Server.Port(), "NONSENSE\r\n\r\n");
  // A request that never completes holds up nobody else.
  std::string stalled =
      test::RawHttp(_Server.Port(), "GET /a.json HTTP/1.1\r\n", std::chrono::milliseconds(300));
  EXPECT_EQ(stalled, "");
  std::string ok =
      test::RawHttp(_Server.Port(), "GET /.json HTTP/1.1\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(test::StatusOf(ok), 200);
  EXPECT_EQ(test::BodyOf(ok), "null");
}

// The rules index "score" under rooms but not under leaderboard: ordered reads and listeners of
// leaderboard fall back to unordered ones, sorted here, with one warning naming the rule to add.
TEST_F(RtdbRest, OrderedQueriesOfANodeWithoutAnIndexFallBackToLocalOrder) {
  _Server.Terminate();
  const std::string rules = _Dir.Path() + "/rules.json";
  std::ofstream(rules)
      << R"({"rules": {".read": true, ".write": true, "rooms": {".indexOn": ["score"]}}})";
  ASSERT_TRUE(StartServer({"--rules", rules}));
  eng::Log::Clear();
  auto db = Open(ClientConfig());
  Await(db->GetReference("leaderboard")
            .SetValueAsync(J(R"([{"name":"a","score":2},{"name":"b","score":1}])")));
  auto keys = [](const DataSnapshot& snapshot) {
    std::vector<std::string> out;
    for (const DataSnapshot& c : snapshot.Children()) out.push_back(c.Key());
    return out;
  };
  Query board = db->GetReference("leaderboard").OrderByChild("score");
  for (int i = 0; i < 2; ++i) {  // the second read goes unordered straight away
    auto read = Await(board.GetValueAsync());
    ASSERT_FALSE(read.IsFaulted()) << read.Exception();
    EXPECT_EQ(keys(*read.Result()), (std::vector<std::string>{"1", "0"}));
  }
  Recorder rec;
  board.ValueChanged(rec.Listener());
  ASSERT_TRUE(rec.WaitForValue(J(R"([{"name":"a","score":2},{"name":"b","score":1}])")));
  Await(db->GetReference("leaderboard/1/score").SetValueAsync(7));
  ASSERT_TRUE(rec.WaitForValue(J(R"([{"name":"a","score":2},{"name":"b","score":7}])")));
  EXPECT_EQ(keys(*rec.Events().back().Snapshot()), (std::vector<std::string>{"0", "1"}));
  for (const auto& e : rec.Events()) EXPECT_EQ(e.Error(), nullptr);

  // An indexed query is asked of the server as it is, and warns of nothing.
  auto rooms = Await(db->GetReference("rooms").OrderByChild("score").GetValueAsync());
  EXPECT_FALSE(rooms.IsFaulted()) << rooms.Exception();
  int warnings = 0;
  for (const eng::LogLine& line : eng::Log::Lines()) {
    if (line.text.find("no index") == std::string::npos) continue;
    ++warnings;
    EXPECT_NE(line.text.find(R"(".indexOn": "score")"), std::string::npos) << line.text;
    EXPECT_NE(line.text.find(R"("leaderboard")"), std::string::npos) << line.text;
  }
  EXPECT_EQ(warnings, 1);
}

TEST_F(RtdbRest, AccessTokenIsRequiredWhenSetAndNeverLogged) {
  _Server.Terminate();
  const std::string token = "tok-3f9a1c-secret";
  const std::string file = _Dir.Path() + "/token";
  std::ofstream(file) << token << "\n";
  ASSERT_TRUE(StartServer({"--auth-token-file", file}));
  eng::Log::Clear();

  auto anonymous = Open(ClientConfig());
  auto refused = Await(anonymous->GetReference("x").GetValueAsync());
  ASSERT_TRUE(refused.IsFaulted());
  EXPECT_NE(refused.Exception().find("401"), std::string::npos) << refused.Exception();
  Recorder denied;
  anonymous->GetReference("x").ValueChanged(denied.Listener());
  ASSERT_TRUE(denied.WaitForError());
  EXPECT_EQ(denied.Events().back().Error()->code, ErrorCode::PermissionDenied);

  auto db = Open(ClientConfig(token));
  ASSERT_FALSE(Await(db->GetReference("x").SetValueAsync(1)).IsFaulted());
  Recorder rec;
  db->GetReference("x").ValueChanged(rec.Listener());
  ASSERT_TRUE(rec.WaitForValue(1));
  // Failures with the token in play: a dropped stream and a refused connection.
  const int port = _Server.Port();
  _Server.Kill();
  EXPECT_TRUE(Await(db->GetReference("x").GetValueAsync()).IsFaulted());
  ASSERT_TRUE(StartServer({"--auth-token-file", file}, port));
  ASSERT_FALSE(Await(db->GetReference("x").SetValueAsync(2)).IsFaulted());
  ASSERT_TRUE(rec.WaitForValue(2));
  for (const eng::LogLine& line : eng::Log::Lines()) {
    EXPECT_EQ(line.text.find(token), std::string::npos) << line.text;
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::string text;
  std::getline(in, text);
  return text;
}

// The server's token file changes under an open stream: the server revokes the stream, and the
// client reads its own token again. A new one there: it reconnects and goes on. The old one: it
// is refused once more and the listener ends with one error, with no reconnect loop.
TEST_F(RtdbRest, ATokenRevokedMidStreamIsReadAgainAndADeadOneEndsTheListenerOnce) {
  _Server.Terminate();
  const std::string serverFile = _Dir.Path() + "/server-token";
  const std::string clientFile = _Dir.Path() + "/client-token";  // the game's settings, in short
  std::ofstream(serverFile) << "tok-first-7a1\n";
  std::ofstream(clientFile) << "tok-first-7a1\n";
  ASSERT_TRUE(StartServer({"--auth-token-file", serverFile}));
  eng::Log::Clear();
  Config config = ClientConfig(ReadFile(clientFile));
  config.ReloadToken = [clientFile] { return ReadFile(clientFile); };
  auto db = Open(config);
  ASSERT_FALSE(Await(db->GetReference("x").SetValueAsync(1)).IsFaulted());
  Recorder rec;
  db->GetReference("x").ValueChanged(rec.Listener());
  ASSERT_TRUE(rec.WaitForValue(1));

  std::ofstream(clientFile) << "tok-second-c42\n";
  std::ofstream(serverFile) << "tok-second-c42\n";
  auto refusals = [] {
    size_t n = 0;
    for (const eng::LogLine& line : eng::Log::Lines())
      n += line.text.find("refused the access token") != std::string::npos;
    return n;
  };
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (refusals() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(refusals(), 1u) << "the server did not revoke the stream";
  ASSERT_FALSE(Await(db->GetReference("x").SetValueAsync(2)).IsFaulted());
  ASSERT_TRUE(rec.WaitForValue(2));

  std::ofstream(serverFile) << "tok-third-e90\n";  // the client's stays the second
  ASSERT_TRUE(rec.WaitForError());
  std::this_thread::sleep_for(std::chrono::milliseconds(800));  // a loop would go on meanwhile
  auto events = rec.Events();
  size_t errors = 0;
  for (const auto& e : events) errors += e.Error() != nullptr;
  EXPECT_EQ(errors, 1u);
  EXPECT_EQ(events.back().Error()->code, ErrorCode::PermissionDenied);
  EXPECT_NE(events.back().Error()->message.find("access token was refused again"),
            std::string::npos)
      << events.back().Error()->message;
  EXPECT_EQ(refusals(), 2u);  // one line per revocation; the end is the listener's to say
  for (const eng::LogLine& line : eng::Log::Lines()) {
    for (const char* token : {"tok-first", "tok-second", "tok-third"})
      EXPECT_EQ(line.text.find(token), std::string::npos) << line.text;
    EXPECT_EQ(line.text.find("reconnecting in"), std::string::npos) << line.text;
  }
}

// A loopback proxy in front of the server. Armed, it cuts the connection of the next writes (a
// request that is not a GET): after the server's answer has come (the write is committed, its
// answer lost) or before the request reaches the server (nothing is written). libcurl sends a
// request again once when a reused connection dies before an answer, so a cut of two in a row is
// what the client itself sees.
class CuttingProxy {
 public:
  enum class Cut { None, AfterCommit, BeforeServer };

  explicit CuttingProxy(int upstreamPort) : _Upstream(upstreamPort) {
    _Listen = test::ListenLoopback(_Port);
    _Acceptor = std::thread([this] { Accept(); });
  }
  ~CuttingProxy() {
    _Stop = true;
    ::shutdown(_Listen, SHUT_RDWR);
    _Acceptor.join();
    for (auto& t : _Threads) t.join();
    ::close(_Listen);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(_Port); }
  void Arm(Cut cut, int times = 2) {
    std::lock_guard lock(_Mutex);
    _Cut = cut;
    _Left = times;
  }
  int Cuts() const { return _Cuts.load(); }

 private:
  void Accept() {
    for (;;) {
      int client = ::accept(_Listen, nullptr, nullptr);
      if (client < 0) return;
      _Threads.emplace_back([this, client] { Pump(client); });
    }
  }

  void Pump(int client) {
    int server = test::ConnectLoopback(_Upstream);
    if (server >= 0) {
      bool cutting = false;  // a write went up; its answer must not come down
      char buf[16384];
      while (!_Stop) {
        pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        if (::poll(p, 2, 100) < 0) break;
        if (p[0].revents) {
          ssize_t n = ::recv(client, buf, sizeof buf, 0);
          if (n <= 0) break;
          std::string_view chunk(buf, static_cast<size_t>(n));
          const bool write = chunk.rfind("PUT ", 0) == 0 || chunk.rfind("PATCH ", 0) == 0 ||
                             chunk.rfind("DELETE ", 0) == 0;
          Cut cut = write ? Take() : Cut::None;
          if (cut == Cut::BeforeServer) {
            ++_Cuts;
            break;
          }
          cutting = cut == Cut::AfterCommit;
          if (::send(server, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n) break;
        }
        if (p[1].revents) {
          ssize_t n = ::recv(server, buf, sizeof buf, 0);
          if (n <= 0) break;
          if (cutting) {
            ++_Cuts;
            break;
          }
          if (::send(client, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n) break;
        }
      }
    }
    ::close(server);
    ::shutdown(client, SHUT_RDWR);
    ::close(client);
  }

  Cut Take() {
    std::lock_guard lock(_Mutex);
    if (_Left <= 0) return Cut::None;
    --_Left;
    return _Cut;
  }

  int _Upstream;
  std::mutex _Mutex;
  Cut _Cut = Cut::None;
  int _Left = 0;
  int _Listen = -1;
  int _Port = 0;
  std::atomic<bool> _Stop{false};
  std::atomic<int> _Cuts{0};
  std::thread _Acceptor;
  std::list<std::thread> _Threads;  // touched by the acceptor only, then joined
};

TEST_F(RtdbRest, AWriteWhoseAnswerWasLostIsSettledByReadingTheNodeAgain) {
  CuttingProxy proxy(_Server.Port());
  Config config = ClientConfig();
  config.DatabaseUrl = proxy.Url();
  auto db = Open(config);
  auto direct = Open(ClientConfig());
  auto read = [&](const char* path) {
    return Await(direct->GetReference(path).GetValueAsync()).Result()->GetValue();
  };
  ASSERT_FALSE(Await(direct->GetReference("n").SetValueAsync(J(R"({"a":1,"b":2})"))).IsFaulted());

  struct Case {
    const char* name;
    std::function<Task<Done>()> write;
    Value after;
  } cases[] = {
      {"set", [&] { return db->GetReference("n/a").SetValueAsync(10); }, J(R"({"a":10,"b":2})")},
      {"update", [&] { return db->GetReference("n").UpdateChildrenAsync(J(R"({"b":20,"c":3})")); },
       J(R"({"a":10,"b":20,"c":3})")},
      {"remove", [&] { return db->GetReference("n/c").RemoveValueAsync(); },
       J(R"({"a":10,"b":20})")},
  };
  for (const Case& c : cases) {
    proxy.Arm(CuttingProxy::Cut::AfterCommit);
    const int before = proxy.Cuts();
    auto task = Await(c.write());
    proxy.Arm(CuttingProxy::Cut::None, 0);
    EXPECT_GE(proxy.Cuts(), before + 1) << c.name;
    EXPECT_FALSE(task.IsFaulted()) << c.name << ": " << task.Exception();
    EXPECT_EQ(read("n"), c.after) << c.name;
  }

  // A write that never reached the server is still a failure.
  proxy.Arm(CuttingProxy::Cut::BeforeServer);
  auto lost = Await(db->GetReference("n/a").SetValueAsync(99));
  proxy.Arm(CuttingProxy::Cut::None, 0);
  EXPECT_TRUE(lost.IsFaulted());
  EXPECT_EQ(read("n/a"), 10);

  // A transaction's write counts once whichever side of the server the cuts fell (after a
  // commit, libcurl's own second try meets a 412 that carries our value).
  auto increment = [](const MutableData& current) {
    return TransactionResult::Success(
        current.GetValue().is_number() ? current.GetValue().get<int>() + 1 : 1);
  };
  for (CuttingProxy::Cut cut : {CuttingProxy::Cut::AfterCommit, CuttingProxy::Cut::BeforeServer}) {
    const int before = proxy.Cuts();
    const Value start = read("counter");
    proxy.Arm(cut);
    auto tx = Await(db->GetReference("counter").RunTransaction(increment));
    proxy.Arm(CuttingProxy::Cut::None, 0);
    EXPECT_GE(proxy.Cuts(), before + 1);
    ASSERT_FALSE(tx.IsFaulted()) << tx.Exception();
    EXPECT_EQ(read("counter"), start.is_number() ? start.get<int>() + 1 : 1);
    EXPECT_EQ(tx.Result()->GetValue(), read("counter"));
  }
}

}  // namespace
}  // namespace rtdb
