// The desktop transport: HttpSession (libcurl) on threads the transport owns. Requests run one at a
// time, in order, on one worker thread; each stream runs on a thread of its own. Shutdown cancels
// and joins them all, each within THREAD_STOP_BOUND (an overrun is logged by name and still
// joined).
#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>

#include "clients/rtdb/Http.h"
#include "clients/rtdb/Transport.h"
#include "engine/Thread.h"

namespace rtdb {
namespace {

// A cancelled transfer ends at once (curl's wake-up); the bound covers a callback still running.
constexpr std::chrono::milliseconds THREAD_STOP_BOUND{2000};

HttpResponse CancelledResponse() {
  HttpResponse r;
  r.cancelled = true;
  r.transportError = "cancelled";
  return r;
}

struct RequestCall;

// The request thread's state, shared with the calls it hands out (which may outlive it).
struct Worker {
  explicit Worker(HttpLimits limits) : session(limits) {}
  HttpSession session;
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::shared_ptr<RequestCall>> queue;
  const RequestCall* running = nullptr;
  bool stopping = false;
};

struct RequestCall : HttpCall {
  std::weak_ptr<Worker> worker;
  HttpRequest request;
  HttpTransport::OnDone done;
  bool cancelled = false;  // under the worker's mutex

  void Cancel() override {
    std::shared_ptr<Worker> w = worker.lock();
    if (!w) return;
    {
      std::lock_guard lock(w->mutex);
      cancelled = true;
      if (w->running == this) w->session.CancelTransfer();
    }
    w->wake.notify_all();
  }
};

struct StreamCall : HttpCall {
  explicit StreamCall(HttpLimits limits) : session(limits) {}
  HttpSession session;
  HttpRequest request;
  HttpTransport::OnEvent onEvent;
  HttpTransport::OnDone done;
  std::mutex mutex;
  std::condition_variable wake;
  bool cancelled = false;
  std::atomic<bool> finished{false};
  eng::OwnedThread thread;  // the transport's; joined by it

  void Cancel() override {
    {
      std::lock_guard lock(mutex);
      cancelled = true;
    }
    wake.notify_all();
    session.Cancel();
  }

  // Waits out the request's delay; false when cancelled meanwhile.
  bool WaitDelay() {
    std::unique_lock lock(mutex);
    if (request.delayMs > 0) {
      wake.wait_for(lock, std::chrono::milliseconds(request.delayMs), [&] { return cancelled; });
    }
    return !cancelled;
  }

  void Run() {
    HttpResponse r;
    if (!WaitDelay()) {
      r = CancelledResponse();
    } else {
      SseParser parser(session.Limits().maxBodyBytes);
      std::vector<SseEvent> events;
      bool malformed = false;
      r = session.Stream(request.url, request.headers, [&](std::string_view bytes) {
        events.clear();
        bool ok = parser.Feed(bytes, events);
        for (const SseEvent& event : events) {
          if (!onEvent(event)) return false;
        }
        if (!ok) malformed = true;
        return ok;
      });
      if (malformed && !r.cancelled) {
        r.malformed = true;
        r.transportError = parser.Error();
      }
    }
    Finish(r);
    finished = true;
  }

  // The callbacks go once called: what they hold (their caller's state, which may hold this
  // call) must not outlive the stream.
  void Finish(const HttpResponse& r) {
    HttpTransport::OnDone fn = std::move(done);
    done = nullptr;
    onEvent = nullptr;
    fn(r);
  }
};

class CurlTransport : public HttpTransport {
 public:
  explicit CurlTransport(HttpLimits limits)
      : _Limits(limits), _Worker(std::make_shared<Worker>(limits)) {
    _Thread.Start("rtdb request worker",
                  [worker = _Worker](eng::StopToken) { RunWorker(*worker); });
  }
  ~CurlTransport() override { Shutdown(); }

  std::shared_ptr<HttpCall> Send(HttpRequest request, OnDone done) override {
    auto call = std::make_shared<RequestCall>();
    call->worker = _Worker;
    call->request = std::move(request);
    call->done = std::move(done);
    {
      std::lock_guard lock(_Worker->mutex);
      if (!_Worker->stopping) {
        _Worker->queue.push_back(call);
        _Worker->wake.notify_all();
        return call;
      }
    }
    OnDone answer = std::move(call->done);
    call->done = nullptr;
    answer(CancelledResponse());
    return call;
  }

  std::shared_ptr<HttpCall> Stream(HttpRequest request, OnEvent onEvent, OnDone done) override {
    auto call = std::make_shared<StreamCall>(_Limits);
    call->request = std::move(request);
    call->onEvent = std::move(onEvent);
    call->done = std::move(done);
    std::list<std::shared_ptr<StreamCall>> ended;
    {
      std::lock_guard lock(_Mutex);
      if (!_Closed) {
        // Streams that have ended are joined here, so the list stays as long as the open ones.
        for (auto it = _Streams.begin(); it != _Streams.end();) {
          auto next = std::next(it);
          if ((*it)->finished) ended.splice(ended.end(), _Streams, it);
          it = next;
        }
        StreamCall* raw = call.get();
        // Named without its URL, which carries the access token.
        call->thread.Start("rtdb event stream", [raw](eng::StopToken) { raw->Run(); });
        _Streams.push_back(call);
      }
    }
    for (auto& s : ended) s->thread.Stop(THREAD_STOP_BOUND);
    if (!call->thread.Joinable()) call->Finish(CancelledResponse());
    return call;
  }

  void Shutdown() override {
    std::list<std::shared_ptr<StreamCall>> streams;
    {
      std::lock_guard lock(_Mutex);
      if (_Closed) return;
      _Closed = true;
      streams.swap(_Streams);
    }
    {
      std::lock_guard lock(_Worker->mutex);
      _Worker->stopping = true;
      _Worker->session.Cancel();  // the request under way ends now; queued ones at once
    }
    _Worker->wake.notify_all();
    for (auto& s : streams) s->Cancel();
    for (auto& s : streams) s->thread.Stop(THREAD_STOP_BOUND);
    _Thread.Stop(THREAD_STOP_BOUND);
  }

 private:
  static void RunWorker(Worker& w) {
    std::unique_lock lock(w.mutex);
    for (;;) {
      w.wake.wait(lock, [&] { return w.stopping || !w.queue.empty(); });
      if (w.queue.empty()) return;
      std::shared_ptr<RequestCall> call = std::move(w.queue.front());
      w.queue.pop_front();
      if (call->request.delayMs > 0 && !call->cancelled && !w.stopping) {
        w.wake.wait_for(lock, std::chrono::milliseconds(call->request.delayMs),
                        [&] { return call->cancelled || w.stopping; });
      }
      HttpResponse r;
      if (call->cancelled) {
        r = CancelledResponse();
      } else {
        w.session.ResumeTransfers();
        w.running = call.get();
        lock.unlock();
        r = w.session.Request(call->request.method, call->request.url, call->request.body,
                              call->request.headers);
        lock.lock();
        w.running = nullptr;
      }
      lock.unlock();
      HttpTransport::OnDone done = std::move(call->done);
      call->done = nullptr;  // what it holds goes now, not with the last handle of the call
      done(r);
      lock.lock();
    }
  }

  HttpLimits _Limits;
  std::shared_ptr<Worker> _Worker;
  eng::OwnedThread _Thread;
  std::mutex _Mutex;
  bool _Closed = false;
  std::list<std::shared_ptr<StreamCall>> _Streams;
};

}  // namespace

std::shared_ptr<HttpTransport> MakeCurlTransport(HttpLimits limits) {
  return std::make_shared<CurlTransport>(limits);
}

}  // namespace rtdb
