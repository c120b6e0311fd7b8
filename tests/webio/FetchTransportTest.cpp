// The browser's HTTP transport, compiled to wasm and run under Node (whose fetch streams answers
// as a browser's does) against a small HTTP server of the test's own on 127.0.0.1: answers in
// order with their fields, streams parsed as they arrive, answers that are not streams, cancels,
// time limits, a malformed stream, and the shutdown answering every call at once.
#include <emscripten.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "clients/rtdb/web/FetchTransport.h"

namespace {

using rtdb::HttpRequest;
using rtdb::HttpResponse;

// clang-format off
// The server: GET/PUT /echo answers 200 with the method, a header and the body; /etag answers
// with an ETag; /slow never answers; /big answers 5000 bytes; /stream sends three events in
// pieces, then ends; /refused answers 401 with a JSON reason; /stall sends one event, then
// nothing; /garbage sends a line that is no event-stream field. Each request is counted by path.
EM_JS(int, test_server_start, (), {
  return Asyncify.handleSleep(function(wakeUp) {
    var http = require("http");
    globalThis.testHits = {};
    var server = http.createServer(function(req, res) {
      var body = "";
      req.on("data", function(c) { body += c; });
      req.on("end", function() {
        var path = req.url.split("?")[0];
        globalThis.testHits[path] = (globalThis.testHits[path] || 0) + 1;
        if (path === "/echo") {
          res.writeHead(200, {"Content-Type": "application/json"});
          res.end(JSON.stringify({method: req.method, probe: req.headers["x-probe"] || "", body: body}));
        } else if (path === "/etag") {
          res.writeHead(200, {"Content-Type": "application/json", "ETag": "\"tag-1\""});
          res.end("null");
        } else if (path === "/slow") {
          globalThis.testSlow = res;
        } else if (path === "/big") {
          res.writeHead(200, {"Content-Type": "text/plain"});
          res.end("x".repeat(5000));
        } else if (path === "/stream") {
          res.writeHead(200, {"Content-Type": "text/event-stream"});
          res.write("event: put\ndata: {\"path\":\"/\",\"data\":1}\n\nevent: pa");
          setTimeout(function() {
            res.write("tch\ndata: {\"path\":\"/a\",\"data\":{\"b\":2}}\n\n");
            setTimeout(function() { res.end("event: keep-alive\ndata: null\n\n"); }, 20);
          }, 20);
        } else if (path === "/refused") {
          res.writeHead(401, {"Content-Type": "application/json"});
          res.end("{\"error\":\"Permission denied\"}");
        } else if (path === "/stall") {
          res.writeHead(200, {"Content-Type": "text/event-stream"});
          res.write("event: keep-alive\ndata: null\n\n");
          globalThis.testStall = res;
        } else if (path === "/garbage") {
          res.writeHead(200, {"Content-Type": "text/event-stream"});
          res.write("nonsense: 1\n\n");
        } else {
          res.writeHead(404);
          res.end();
        }
      });
    });
    server.listen(0, "127.0.0.1", function() {
      globalThis.testServer = server;
      wakeUp(server.address().port);
    });
  });
});

EM_JS(int, test_hits, (const char* path), {
  return (globalThis.testHits || {})[UTF8ToString(path)] || 0;
});

EM_JS(void, test_server_stop, (), {
  if (globalThis.testSlow) globalThis.testSlow.destroy();
  if (globalThis.testStall) globalThis.testStall.destroy();
  if (globalThis.testServer) {
    globalThis.testServer.closeAllConnections && globalThis.testServer.closeAllConnections();
    globalThis.testServer.close();
  }
});
// clang-format on

class FetchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { port = test_server_start(); }
  static void TearDownTestSuite() { test_server_stop(); }
  void SetUp() override {
    rtdb::HttpLimits limits;
    limits.requestTimeoutMs = 2000;
    limits.connectTimeoutMs = 2000;
    limits.streamStallMs = 300;
    limits.maxBodyBytes = 4096;
    limits.allowHttp = true;
    transport = rtdb::MakeFetchTransport(limits);
  }
  void TearDown() override { transport->Shutdown(); }

  static std::string Url(const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }
  // Lets the event loop run until `done` holds (or 5 s pass).
  static bool Until(const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      emscripten_sleep(5);
    }
    return true;
  }
  HttpRequest Request(const std::string& path, const std::string& method = "GET",
                      const std::string& body = "") {
    HttpRequest r;
    r.method = method;
    r.url = Url(path);
    r.body = body;
    return r;
  }

  static int port;
  std::shared_ptr<rtdb::HttpTransport> transport;
};
int FetchTest::port = 0;

TEST_F(FetchTest, RequestsAreAnsweredInOrderWithTheirFieldsAndNeverInsideTheCall) {
  std::vector<std::string> order;
  std::vector<HttpResponse> answers(3);
  HttpRequest put = Request("/echo", "PUT", R"({"name":"ミカ"})");
  put.headers = {"X-Probe: seen", "Content-Type: application/json"};
  transport->Send(put, [&](const HttpResponse& r) { order.push_back("put"), answers[0] = r; });
  transport->Send(Request("/etag"),
                  [&](const HttpResponse& r) { order.push_back("etag"), answers[1] = r; });
  transport->Send(Request("/missing"),
                  [&](const HttpResponse& r) { order.push_back("404"), answers[2] = r; });
  EXPECT_TRUE(order.empty());
  ASSERT_TRUE(Until([&] { return order.size() == 3; }));
  EXPECT_EQ(order, (std::vector<std::string>{"put", "etag", "404"}));
  EXPECT_EQ(answers[0].status, 200);
  EXPECT_EQ(answers[0].transportError, "");
  EXPECT_EQ(answers[0].contentType, "application/json");
  EXPECT_EQ(answers[0].body, R"({"method":"PUT","probe":"seen","body":"{\"name\":\"ミカ\"}"})");
  EXPECT_EQ(answers[1].etag, "\"tag-1\"");
  EXPECT_EQ(answers[2].status, 404);
}

TEST_F(FetchTest, AStreamIsParsedAsItArrivesAndAnAnswerThatIsNotAStreamKeepsItsStatusAndBody) {
  std::vector<std::string> events;
  std::optional<HttpResponse> end;
  transport->Stream(
      Request("/stream"),
      [&](const rtdb::SseEvent& e) {
        events.push_back(e.event + " " + e.data);
        return true;
      },
      [&](const HttpResponse& r) { end = r; });
  ASSERT_TRUE(Until([&] { return end.has_value(); }));
  EXPECT_EQ(events,
            (std::vector<std::string>{R"(put {"path":"/","data":1})",
                                      R"(patch {"path":"/a","data":{"b":2}})", "keep-alive null"}));
  EXPECT_EQ(end->status, 200);
  EXPECT_FALSE(end->cancelled);

  std::optional<HttpResponse> refused;
  int seen = 0;
  transport->Stream(
      Request("/refused"), [&](const rtdb::SseEvent&) { return ++seen, true; },
      [&](const HttpResponse& r) { refused = r; });
  ASSERT_TRUE(Until([&] { return refused.has_value(); }));
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(refused->status, 401);
  EXPECT_EQ(refused->body, R"({"error":"Permission denied"})");
}

TEST_F(FetchTest, LimitsEndCallsWithAReason) {
  struct Case {
    const char* path;
    bool stream;
    const char* reason;
    bool malformed;
  } cases[] = {
      {"/big", false, "larger than 4096 bytes", false},
      {"/stall", true, "sent nothing for 300 ms", false},
      {"/garbage", true, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::optional<HttpResponse> end;
    auto done = [&](const HttpResponse& r) { end = r; };
    if (c.stream)
      transport->Stream(
          Request(c.path), [](const rtdb::SseEvent&) { return true; }, done);
    else
      transport->Send(Request(c.path), done);
    ASSERT_TRUE(Until([&] { return end.has_value(); }));
    EXPECT_FALSE(end->transportError.empty());
    EXPECT_NE(end->transportError.find(c.reason), std::string::npos) << end->transportError;
    EXPECT_EQ(end->malformed, c.malformed);
    EXPECT_FALSE(end->cancelled);
  }
}

TEST_F(FetchTest, CancelAnswersLaterAsCancelledAndAQueuedRequestIsNeverSent) {
  std::optional<HttpResponse> slow, queued;
  auto running = transport->Send(Request("/slow"), [&](const HttpResponse& r) { slow = r; });
  int before = test_hits("/echo");
  auto waiting = transport->Send(Request("/echo"), [&](const HttpResponse& r) { queued = r; });
  ASSERT_TRUE(Until([&] { return test_hits("/slow") > 0; }));
  waiting->Cancel();
  running->Cancel();
  EXPECT_FALSE(slow || queued) << "answered inside Cancel";
  ASSERT_TRUE(Until([&] { return slow && queued; }));
  EXPECT_TRUE(slow->cancelled);
  EXPECT_TRUE(queued->cancelled);
  EXPECT_EQ(test_hits("/echo"), before);
}

TEST_F(FetchTest, ShutdownAnswersEveryCallBeforeItReturnsAndLaterCallsAtOnce) {
  int answered = 0;
  transport->Send(Request("/slow"), [&](const HttpResponse& r) { answered += r.cancelled; });
  transport->Send(Request("/echo"), [&](const HttpResponse& r) { answered += r.cancelled; });
  transport->Stream(
      Request("/stall"), [](const rtdb::SseEvent&) { return true; },
      [&](const HttpResponse& r) { answered += r.cancelled; });
  transport->Shutdown();
  EXPECT_EQ(answered, 3);
  transport->Send(Request("/echo"), [&](const HttpResponse& r) { answered += r.cancelled; });
  EXPECT_EQ(answered, 4);
  emscripten_sleep(50);  // nothing more comes
  EXPECT_EQ(answered, 4);
}

}  // namespace
