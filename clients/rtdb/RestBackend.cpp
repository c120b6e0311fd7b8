#include "clients/rtdb/RestBackend.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "clients/rtdb/Sse.h"
#include "clients/rtdb/Transaction.h"
#include "engine/Log.h"
#include "rtdb/Tree.h"

namespace rtdb {
namespace {

constexpr const char* CLOSED = "rtdb: the database has been closed";

std::string Dump(const Value& v) {
  return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The server's own reason from an error answer ({"error": "..."}), or a short, printable excerpt.
std::string ServerReason(const HttpResponse& r) {
  Value body = Value::parse(r.body, nullptr, false);
  if (body.is_object() && body.contains("error") && body["error"].is_string()) {
    return body["error"].get<std::string>().substr(0, 300);
  }
  std::string excerpt = r.body.substr(0, 120);
  for (char& c : excerpt) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = ' ';
  }
  return excerpt.empty() ? "no reason given" : excerpt;
}

ErrorCode CodeForStatus(long status) {
  return status == 401 || status == 403 ? ErrorCode::PermissionDenied : ErrorCode::Protocol;
}

struct Stream {
  uint64_t id = 0;
  QuerySpec query;
  EventSink sink;
  std::unique_ptr<HttpSession> session;
  eng::OwnedThread thread;
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;
};

class RestBackend : public Backend, public ConditionalStore {
 public:
  explicit RestBackend(RestOptions options)
      : _Options(std::move(options)),
        _Events(Executors()("rtdb-events")),
        _Worker(Executors()("rtdb-worker")),
        _Session(_Options.limits) {}
  ~RestBackend() override { Shutdown(); }

  std::shared_ptr<Executor> Events() override { return _Events; }

  uint64_t Listen(const QuerySpec& query, EventSink sink) override {
    auto stream = std::make_shared<Stream>();
    stream->query = query;
    stream->sink = std::move(sink);
    stream->session = std::make_unique<HttpSession>(_Options.limits);
    std::lock_guard lock(_Mutex);
    if (_Closed) return 0;
    stream->id = _NextListener++;
    _Streams[stream->id] = stream;
    stream->thread.Start("rtdb listener " + query.path.ToString(),
                         [this, stream](std::stop_token) { RunStream(*stream); });
    return stream->id;
  }

  void Unlisten(uint64_t id) override {
    std::shared_ptr<Stream> stream;
    {
      std::lock_guard lock(_Mutex);
      auto it = _Streams.find(id);
      if (it == _Streams.end()) return;
      stream = it->second;
      _Streams.erase(it);
    }
    StopStream(*stream);
  }

  void Get(const QuerySpec& query, Task<DataSnapshot> task) override {
    Submit(task, [this, query, task]() mutable {
      std::string url = Url(query.path, query.orderBy);
      HttpResponse r = _Session.Request("GET", url, "", {"Accept: application/json"});
      Value stored;
      std::string error;
      if (!ReadValue(r, "GET " + query.path.ToString(), stored, &error)) {
        task.Fail(error);
        return;
      }
      std::string key = query.path.IsRoot() ? "" : query.path.keys.back();
      task.Complete(DataSnapshot(key, std::move(stored), query.orderBy));
    });
  }

  void Put(const Path& path, Value value, Task<Done> task) override {
    Submit(task, [this, path, value = std::move(value), task]() mutable {
      const bool remove = value.is_null();
      HttpResponse r = _Session.Request(remove ? "DELETE" : "PUT", Url(path, "", true),
                                        remove ? "" : Dump(value), JsonHeaders());
      EndWrite(r, (remove ? "DELETE " : "PUT ") + path.ToString(), task);
    });
  }

  void Patch(const Path& path, Value children, Task<Done> task) override {
    Submit(task, [this, path, children = std::move(children), task]() mutable {
      HttpResponse r =
          _Session.Request("PATCH", Url(path, "", true), Dump(children), JsonHeaders());
      EndWrite(r, "PATCH " + path.ToString(), task);
    });
  }

  void Transaction(const Path& path, TransactionStep step, Task<DataSnapshot> task) override {
    Submit(task, [this, path, step = std::move(step), task]() mutable {
      RunTransactionLoop(*this, path, step, task);
    });
  }

  bool ReadTagged(const Path& path, TaggedValue& out, std::string* error) override {
    HttpResponse r = _Session.Request("GET", Url(path, ""), "",
                                      {"Accept: application/json", "X-Firebase-ETag: true"});
    if (!ReadValue(r, "GET " + path.ToString(), out.value, error)) return false;
    if (r.etag.empty()) {
      if (error) *error = "GET " + path.ToString() + ": the server sent no ETag";
      return false;
    }
    out.tag = r.etag;
    return true;
  }

  WriteOutcome WriteIfMatch(const Path& path, const Value& value, const std::string& tag,
                            TaggedValue& current, std::string* error) override {
    std::vector<std::string> headers = JsonHeaders();
    headers.push_back("X-Firebase-ETag: true");
    headers.push_back("if-match: " + tag);
    HttpResponse r = _Session.Request("PUT", Url(path, ""), Dump(value), headers);
    const std::string what = "PUT " + path.ToString();
    if (r.transportError.empty() && r.status == 412) {
      if (!ReadValue(r, what, current.value, error, 412)) return WriteOutcome::Failed;
      if (r.etag.empty()) {
        if (error) *error = what + ": the server's 412 answer has no ETag";
        return WriteOutcome::Failed;
      }
      current.tag = r.etag;
      return WriteOutcome::Conflict;
    }
    Value ignored;
    return ReadValue(r, what, ignored, error) ? WriteOutcome::Committed : WriteOutcome::Failed;
  }

  void Shutdown() override {
    std::map<uint64_t, std::shared_ptr<Stream>> streams;
    std::shared_ptr<Executor> worker;
    {
      std::lock_guard lock(_Mutex);
      if (_Closed) return;
      _Closed = true;
      streams.swap(_Streams);
      worker = std::move(_Worker);
    }
    _Session.Cancel();  // the request under way ends now; queued ones fail fast
    for (auto& [id, stream] : streams) {
      std::lock_guard lock(stream->mutex);
      stream->stop = true;
      stream->session->Cancel();
      stream->wake.notify_all();
    }
    for (auto& [id, stream] : streams) StopStream(*stream);
    // The request under way was cancelled above, so the worker's queue fails fast; then the
    // events it posted are delivered and the event executor ends.
    if (worker->IsCurrentThread()) {
      worker->Stop();  // misuse (closed from its own callback): the executor hands its thread over
    } else {
      worker->Close(EXECUTOR_CLOSE_BOUND);
    }
    if (_Events->IsCurrentThread()) {
      _Events->Stop();
    } else {
      _Events->Close(EXECUTOR_CLOSE_BOUND);
    }
  }

 private:
  template <class T, class Fn>
  void Submit(Task<T> task, Fn fn) {
    bool posted = false;
    {
      std::lock_guard lock(_Mutex);
      if (!_Closed) {
        posted = _Worker->Post([this, task, fn = std::move(fn)]() mutable {
          if (_Session.IsCancelled()) {
            task.Fail(CLOSED);
            return;
          }
          fn();
        });
      }
    }
    // Outside the lock: a closed database runs the continuation here, and it may call back in.
    if (!posted) task.Fail(CLOSED);
  }

  ExecutorFactory Executors() const {
    return _Options.executors ? _Options.executors : ThreadExecutors();
  }

  std::string Url(const Path& path, const std::string& orderBy, bool silent = false) const {
    std::string url = JsonUrl(_Options.address, path);
    std::vector<std::string> params;
    if (!orderBy.empty()) params.push_back("orderBy=" + PercentEncode(Dump(Value(orderBy))));
    if (silent) params.push_back("print=silent");
    if (!_Options.accessToken.empty())
      params.push_back("auth=" + PercentEncode(_Options.accessToken));
    for (size_t i = 0; i < params.size(); ++i) url += (i == 0 ? "?" : "&") + params[i];
    return url;
  }

  static std::vector<std::string> JsonHeaders() {
    return {"Accept: application/json", "Content-Type: application/json; charset=utf-8"};
  }

  // A 200 (or `okStatus`) answer's JSON in stored form, or why not.
  static bool ReadValue(const HttpResponse& r, const std::string& what, Value& out,
                        std::string* error, long okStatus = 200) {
    auto fail = [&](const std::string& why) {
      if (error) *error = "rtdb: " + what + " failed: " + why;
      return false;
    };
    if (!r.transportError.empty()) return fail(r.transportError);
    if (r.status == 204 && okStatus == 200) {
      out = nullptr;
      return true;
    }
    if (r.status != okStatus) {
      return fail("the server answered " + std::to_string(r.status) + ": " + ServerReason(r));
    }
    Value parsed = Value::parse(r.body, nullptr, false);
    if (parsed.is_discarded()) return fail("the server's answer is not JSON");
    std::string why;
    if (!Normalize(parsed, out, &why)) return fail("the server's answer cannot be stored: " + why);
    return true;
  }

  static void EndWrite(const HttpResponse& r, const std::string& what, Task<Done>& task) {
    if (!r.transportError.empty()) {
      task.Fail("rtdb: " + what + " failed: " + r.transportError);
    } else if (r.status != 200 && r.status != 204) {
      task.Fail("rtdb: " + what + " failed: the server answered " + std::to_string(r.status) +
                ": " + ServerReason(r));
    } else {
      task.Complete(Done{});
    }
  }

  void Deliver(Stream& stream, ValueChangedEventArgs event) {
    EventSink sink = stream.sink;
    _Events->Post([sink, event] { sink(event); });
  }

  // One listener: connect, follow the stream, reconnect after drops until stopped or a fatal error.
  void RunStream(Stream& stream) {
    const std::string where = stream.query.path.ToString();
    const std::string key = stream.query.path.IsRoot() ? "" : stream.query.path.keys.back();
    const std::string url = Url(stream.query.path, stream.query.orderBy);
    int backoffMs = _Options.reconnectMinMs;
    bool delivered = false;
    Value lastDelivered;
    for (;;) {
      {
        std::lock_guard lock(stream.mutex);
        if (stream.stop) return;
      }
      Value local;
      bool synced = false;
      bool revoked = false;
      std::optional<DatabaseError> fatal;
      SseParser parser(_Options.limits.maxBodyBytes);
      std::vector<SseEvent> events;
      auto onData = [&](std::string_view bytes) {
        events.clear();
        bool ok = parser.Feed(bytes, events);
        for (const SseEvent& raw : events) {
          StreamEvent ev;
          std::string why;
          if (!DecodeStreamEvent(raw, ev, &why)) {
            fatal = DatabaseError{ErrorCode::Protocol, "rtdb: listener at " + where + ": " + why};
            return false;
          }
          if (ev.kind == StreamEventKind::Cancel) {
            fatal = DatabaseError{ErrorCode::Cancelled,
                                  "rtdb: listener at " + where + " cancelled: " + ev.message};
            return false;
          }
          if (ev.kind == StreamEventKind::AuthRevoked) {
            revoked = true;
            return false;
          }
          if (ev.kind == StreamEventKind::KeepAlive) continue;
          if (ev.kind == StreamEventKind::Put && ev.path.IsRoot()) synced = true;
          ApplyStreamEvent(local, ev);
          if (synced && (!delivered || local != lastDelivered)) {
            delivered = true;
            lastDelivered = local;
            backoffMs = _Options.reconnectMinMs;
            Deliver(stream, ValueChangedEventArgs::WithSnapshot(
                                DataSnapshot(key, local, stream.query.orderBy)));
          }
        }
        if (!ok) {
          fatal = DatabaseError{ErrorCode::Protocol,
                                "rtdb: listener at " + where + ": " + parser.Error()};
        }
        return ok;
      };
      HttpResponse r = stream.session->Stream(url, {"Accept: text/event-stream"}, onData);
      if (r.cancelled) return;
      if (!fatal && r.transportError.empty() && r.status == 200 &&
          r.contentType.rfind("text/event-stream", 0) != 0 && !synced) {
        fatal = DatabaseError{ErrorCode::Protocol,
                              "rtdb: listener at " + where + ": the answer is not an event stream"};
      }
      if (!fatal && r.transportError.empty() && r.status >= 400 && r.status < 500 &&
          r.status != 408 && r.status != 429) {
        fatal = DatabaseError{CodeForStatus(r.status),
                              "rtdb: listener at " + where + ": the server answered " +
                                  std::to_string(r.status) + ": " + ServerReason(r)};
      }
      if (fatal) {
        eng::Log::Error(fatal->message);
        Deliver(stream, ValueChangedEventArgs::WithError(*fatal));
        return;
      }
      std::string why = revoked                     ? "the access token was revoked"
                        : !r.transportError.empty() ? r.transportError
                        : r.status != 200 ? "the server answered " + std::to_string(r.status)
                                          : "the server closed the stream";
      eng::Log::Error("rtdb: the event stream of " + where + " dropped (" + why +
                      "); reconnecting in " + std::to_string(backoffMs) + " ms");
      std::unique_lock lock(stream.mutex);
      stream.wake.wait_for(lock, std::chrono::milliseconds(backoffMs), [&] { return stream.stop; });
      if (stream.stop) return;
      backoffMs = std::min(backoffMs * 2, _Options.reconnectMaxMs);
    }
  }

  static void StopStream(Stream& stream) {
    {
      std::lock_guard lock(stream.mutex);
      stream.stop = true;
      stream.wake.notify_all();
    }
    stream.session->Cancel();
    stream.thread.Stop(EXECUTOR_CLOSE_BOUND);
  }

  RestOptions _Options;
  std::shared_ptr<Executor> _Events;
  std::shared_ptr<Executor> _Worker;
  HttpSession _Session;  // used by the worker thread only
  std::mutex _Mutex;
  bool _Closed = false;
  uint64_t _NextListener = 1;
  std::map<uint64_t, std::shared_ptr<Stream>> _Streams;
};

}  // namespace

std::shared_ptr<Backend> MakeRestBackend(RestOptions options) {
  return std::make_shared<RestBackend>(std::move(options));
}

}  // namespace rtdb
