// The REST client against a small scripted server on loopback: garbage on the stream, truncated,
// huge and stalled answers, error statuses, a redirected stream, auth_revoked and cancel (each
// must end in an error status or a reconnect, never a crash or a hang); the reconnect back-off;
// the token parameter, the ns parameter and a refused token read again.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <list>
#include <thread>

#include "clients/rtdb/App.h"
#include "engine/Log.h"
#include "tests/rtdb/TestUtil.h"

namespace rtdb {
namespace {

using namespace std::chrono_literals;
using test::Await;
using test::Recorder;

// Accepts connections on 127.0.0.1 and runs a script on each, after reading its request head.
class FakeServer {
 public:
  // `index` counts connections from 0. The script may block in WaitForStop.
  using Script =
      std::function<void(FakeServer& self, int fd, const std::string& request, int index)>;

  explicit FakeServer(Script script) : _Script(std::move(script)) {
    _Listen = test::ListenLoopback(_Port);
    _Acceptor = std::thread([this] { Accept(); });
  }
  ~FakeServer() {
    {
      std::lock_guard lock(_Mutex);
      _Stop = true;
    }
    _Wake.notify_all();
    ::shutdown(_Listen, SHUT_RDWR);
    _Acceptor.join();
    for (auto& t : _Threads) t.join();
    ::close(_Listen);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(_Port); }
  int Connections() const { return _Count.load(); }
  void WaitForStop() {
    std::unique_lock lock(_Mutex);
    _Wake.wait(lock, [&] { return _Stop; });
  }
  static void Send(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<size_t>(n);
    }
  }

 private:
  void Accept() {
    for (;;) {
      int fd = ::accept(_Listen, nullptr, nullptr);
      if (fd < 0) return;
      int index = _Count++;
      std::lock_guard lock(_Mutex);
      if (_Stop) {
        ::close(fd);
        return;
      }
      _Threads.emplace_back([this, fd, index] {
        std::string request;
        char buf[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
          pollfd p{fd, POLLIN, 0};
          if (::poll(&p, 1, 5000) <= 0) break;
          ssize_t n = ::recv(fd, buf, sizeof buf, 0);
          if (n <= 0) break;
          request.append(buf, static_cast<size_t>(n));
        }
        _Script(*this, fd, request, index);
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
      });
    }
  }

  Script _Script;
  int _Listen = -1;
  int _Port = 0;
  std::atomic<int> _Count{0};
  std::thread _Acceptor;
  std::mutex _Mutex;
  std::condition_variable _Wake;
  bool _Stop = false;
  std::list<std::thread> _Threads;
};

const std::string STREAM_HEAD =
    "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n";

Config FakeConfig(const std::string& url) {
  Config c;
  c.DatabaseUrl = url;
  c.RequestTimeoutMs = 500;
  c.StreamStallMs = 400;
  c.MaxBodyBytes = 64u << 10;
  c.ReconnectMinMs = 30;
  c.ReconnectMaxMs = 100;
  return c;
}

TEST(RtdbFakeServer, GarbageOnTheStreamEndsTheListenerWithAnError) {
  const std::string answers[] = {
      STREAM_HEAD + "\x01\x02garbage\xff\n\n",
      STREAM_HEAD + "event: put\ndata: {not json}\n\n",
      STREAM_HEAD + "event: surprise\ndata: 1\n\n",
      STREAM_HEAD + "event: put\ndata: {\"path\":\"/\",\"data\":1}\n\nevent: patch\ndata: 7\n\n",
      STREAM_HEAD + "event: put\ndata: \"" + std::string(100000, 'x') + "\"\n\n",
      "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n<html>hello</html>\n",
  };
  for (const std::string& answer : answers) {
    FakeServer fake([&](FakeServer& self, int fd, const std::string&, int) {
      FakeServer::Send(fd, answer);
      self.WaitForStop();
    });
    auto db = Open(FakeConfig(fake.Url()));
    Recorder rec;
    db->GetReference("x").ValueChanged(rec.Listener());
    ASSERT_TRUE(rec.WaitForError()) << answer.substr(0, 120);
    EXPECT_EQ(rec.Events().back().Error()->code, ErrorCode::Protocol);
    EXPECT_EQ(fake.Connections(), 1);  // a protocol error is not retried
  }
}

TEST(RtdbFakeServer, TruncatedHugeAndStalledAnswersAreErrors) {
  struct Case {
    const char* name;
    std::function<void(FakeServer&, int)> script;
    const char* expect;
  } cases[] = {
      {"truncated",
       [](FakeServer&, int fd) {
         FakeServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"a\":");
       },
       ""},
      {"huge, announced",
       [](FakeServer&, int fd) {
         FakeServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 10000000\r\n\r\n[1,1,1");
       },
       "larger than"},
      {"huge, unannounced",
       [](FakeServer&, int fd) {
         FakeServer::Send(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n[");
         for (int i = 0; i < 400; ++i) FakeServer::Send(fd, std::string(1000, '1') + ",");
       },
       "larger than"},
      {"stalled", [](FakeServer& self, int) { self.WaitForStop(); }, ""},
      {"not JSON",
       [](FakeServer&, int fd) {
         FakeServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello");
       },
       "not JSON"},
      {"server error",
       [](FakeServer&, int fd) {
         FakeServer::Send(fd,
                          "HTTP/1.1 500 Oops\r\nContent-Length: 17\r\n\r\n{\"error\":\"down!\"}");
       },
       "down!"},
  };
  for (const Case& c : cases) {
    FakeServer fake([&](FakeServer& self, int fd, const std::string&, int) { c.script(self, fd); });
    auto db = Open(FakeConfig(fake.Url()));
    auto started = std::chrono::steady_clock::now();
    auto get = Await(db->GetReference("x").GetValueAsync());
    ASSERT_TRUE(get.IsFaulted()) << c.name;
    EXPECT_NE(get.Exception().find(c.expect), std::string::npos)
        << c.name << ": " << get.Exception();
    auto tx = Await(db->GetReference("x").RunTransaction(
        [](const MutableData&) { return TransactionResult::Success(1); }));
    EXPECT_TRUE(tx.IsFaulted()) << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << c.name;
  }
}

TEST(RtdbFakeServer, StalledStreamReconnectsAndClosingDoesNotHang) {
  FakeServer fake([](FakeServer& self, int, const std::string&, int) { self.WaitForStop(); });
  auto db = Open(FakeConfig(fake.Url()));
  Recorder rec;
  db->GetReference("x").ValueChanged(rec.Listener());
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (fake.Connections() < 3 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_GE(fake.Connections(), 3);
  EXPECT_EQ(rec.Count(), 0u);  // a stall is retried quietly
  auto closing = std::chrono::steady_clock::now();
  db.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - closing, 1s);
}

TEST(RtdbFakeServer, StreamFollowsRedirectsAndResynchronisesAfterAuthRevoked) {
  FakeServer target([](FakeServer& self, int fd, const std::string& request, int index) {
    if (request.find("GET /x.json") != 0) return;
    if (index == 0) {
      FakeServer::Send(fd, STREAM_HEAD +
                               "event: put\ndata: {\"path\":\"/\",\"data\":{\"a\":1}}\n\n"
                               "event: auth_revoked\ndata: \"expired\"\n\n");
      return;
    }
    FakeServer::Send(fd, STREAM_HEAD +
                             "event: keep-alive\ndata: null\n\n"
                             "event: put\ndata: {\"path\":\"/\",\"data\":{\"a\":2}}\n\n"
                             "event: patch\ndata: {\"path\":\"/\",\"data\":{\"b\":3}}\n\n");
    self.WaitForStop();
  });
  FakeServer redirect([&](FakeServer&, int fd, const std::string&, int) {
    FakeServer::Send(fd, "HTTP/1.1 307 Temporary Redirect\r\nLocation: " + target.Url() +
                             "/x.json\r\nContent-Length: 0\r\n\r\n");
  });
  auto db = Open(FakeConfig(redirect.Url()));
  Recorder rec;
  db->GetReference("x").ValueChanged(rec.Listener());
  ASSERT_TRUE(rec.WaitForValue(Value::parse(R"({"a":2,"b":3})")));
  std::vector<Value> seen;
  for (const auto& e : rec.Events()) {
    ASSERT_EQ(e.Error(), nullptr);
    seen.push_back(e.Snapshot()->GetValue());
  }
  EXPECT_EQ(seen, (std::vector<Value>{Value::parse(R"({"a":1})"), Value::parse(R"({"a":2})"),
                                      Value::parse(R"({"a":2,"b":3})")}));
}

TEST(RtdbFakeServer, CancelAndRefusalEndTheListenerWithTheirReason) {
  struct Case {
    std::string answer;
    ErrorCode code;
    const char* reason;
  } cases[] = {
      {STREAM_HEAD + "event: put\ndata: {\"path\":\"/\",\"data\":5}\n\n"
                     "event: cancel\ndata: \"Permission denied\"\n\n",
       ErrorCode::Cancelled, "Permission denied"},
      {"HTTP/1.1 401 Unauthorized\r\nContent-Length: 29\r\n\r\n{\"error\":\"Permission denied\"}",
       ErrorCode::PermissionDenied, "Permission denied"},
  };
  for (const Case& c : cases) {
    FakeServer fake([&](FakeServer& self, int fd, const std::string&, int) {
      FakeServer::Send(fd, c.answer);
      self.WaitForStop();
    });
    auto db = Open(FakeConfig(fake.Url()));
    Recorder rec;
    db->GetReference("x").ValueChanged(rec.Listener());
    ASSERT_TRUE(rec.WaitForError());
    auto events = rec.Events();
    const DatabaseError* error = events.back().Error();
    EXPECT_EQ(error->code, c.code);
    EXPECT_NE(error->message.find(c.reason), std::string::npos) << error->message;
  }
}

TEST(RtdbFakeServer, UnavailableServerIsRetriedUntilItServes) {
  FakeServer fake([](FakeServer& self, int fd, const std::string&, int index) {
    if (index < 2) {
      FakeServer::Send(fd, "HTTP/1.1 503 Busy\r\nContent-Length: 2\r\n\r\n{}");
      return;
    }
    FakeServer::Send(fd, STREAM_HEAD + "event: put\ndata: {\"path\":\"/\",\"data\":\"up\"}\n\n");
    self.WaitForStop();
  });
  auto db = Open(FakeConfig(fake.Url()));
  Recorder rec;
  db->GetReference("x").ValueChanged(rec.Listener());
  EXPECT_TRUE(rec.WaitForValue("up"));
  EXPECT_EQ(rec.Count(), 1u);
}

// The delays of the "reconnecting in N ms" lines, in order.
std::vector<int> ReconnectDelays() {
  std::vector<int> out;
  const std::string marker = "reconnecting in ";
  for (const eng::LogLine& line : eng::Log::Lines()) {
    size_t at = line.text.find(marker);
    if (at != std::string::npos) out.push_back(std::atoi(line.text.c_str() + at + marker.size()));
  }
  return out;
}

TEST(RtdbFakeServer, BackOffGrowsWhileStreamsEndUnheardAndRestartsOnceOneSendsAnEvent) {
  FakeServer fake([](FakeServer&, int fd, const std::string&, int index) {
    // Three streams that end before their first event, then streams that send one and end.
    FakeServer::Send(fd, index < 3
                             ? STREAM_HEAD
                             : STREAM_HEAD + "event: put\ndata: {\"path\":\"/\",\"data\":1}\n\n");
  });
  eng::Log::Clear();
  auto db = Open(FakeConfig(fake.Url()));
  Recorder rec;
  db->GetReference("x").ValueChanged(rec.Listener());
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (ReconnectDelays().size() < 5 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  db.reset();
  std::vector<int> delays = ReconnectDelays();
  ASSERT_GE(delays.size(), 5u);
  delays.resize(5);
  EXPECT_EQ(delays, (std::vector<int>{30, 60, 100, 30, 30}));
  EXPECT_EQ(rec.Count(), 1u);  // the same value each time is one call
}

// What a request carried: its request line, up to the end of the query.
std::string RequestLine(const std::string& request) {
  return request.substr(0, request.find('\r'));
}

TEST(RtdbFakeServer, TokenGoesAsConfiguredAndARefusedOneIsReadAgainOnce) {
  std::mutex mutex;
  std::vector<std::string> lines;
  std::string good = "tok-new";
  FakeServer fake([&](FakeServer& self, int fd, const std::string& request, int) {
    std::string line = RequestLine(request);
    {
      std::lock_guard lock(mutex);
      lines.push_back(line);
    }
    const bool accepted = line.find("access_token=" + good) != std::string::npos;
    if (!accepted) {
      FakeServer::Send(fd,
                       "HTTP/1.1 401 Unauthorized\r\nContent-Length: 29\r\n\r\n"
                       "{\"error\":\"Permission denied\"}");
    } else if (request.find("text/event-stream") != std::string::npos) {
      FakeServer::Send(fd, STREAM_HEAD + "event: put\ndata: {\"path\":\"/\",\"data\":5}\n\n");
      self.WaitForStop();
    } else {
      FakeServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n5");
    }
  });
  std::atomic<int> reloads{0};
  Config config = FakeConfig(fake.Url() + "/?ns=quiz-db");
  config.AccessToken = "tok-old";
  config.TokenParameter = TokenParam::AccessToken;
  config.ReloadToken = [&] {
    ++reloads;
    return good;
  };
  eng::Log::Clear();
  auto db = Open(config);
  auto read = Await(db->GetReference("x").GetValueAsync());
  ASSERT_FALSE(read.IsFaulted()) << read.Exception();
  EXPECT_EQ(read.Result()->GetValue(), 5);
  Recorder rec;
  db->GetReference("y").ValueChanged(rec.Listener());
  ASSERT_TRUE(rec.WaitForValue(5));
  EXPECT_EQ(reloads.load(), 1);  // the read's refusal; the stream went with the new token
  std::lock_guard lock(mutex);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "GET /x.json?ns=quiz-db&access_token=tok-old HTTP/1.1");
  EXPECT_EQ(lines[1], "GET /x.json?ns=quiz-db&access_token=tok-new HTTP/1.1");
  EXPECT_EQ(lines[2], "GET /y.json?ns=quiz-db&access_token=tok-new HTTP/1.1");
  for (const eng::LogLine& l : eng::Log::Lines()) {
    EXPECT_EQ(l.text.find("tok-"), std::string::npos) << l.text;
  }
}

}  // namespace
}  // namespace rtdb
