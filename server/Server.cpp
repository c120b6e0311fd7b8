#include "server/Server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "clients/rtdb/Url.h"
#include "engine/Log.h"
#include "rtdb/EmbeddedStore.h"
#include "rtdb/Tree.h"
#include "server/HttpRequest.h"

namespace rtdb::server {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t MAX_STREAM_BACKLOG = 64u << 20;  // unsent events of one slow stream

std::string Dump(const Value& v) {
  return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

const char* Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Payload Too Large";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 503:
      return "Service Unavailable";
    default:
      return "Error";
  }
}

// Compares in time independent of where the texts differ.
bool SameSecret(const std::string& given, const std::string& secret) {
  if (given.size() != secret.size() || secret.empty()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < secret.size(); ++i)
    diff |= static_cast<unsigned char>(given[i] ^ secret[i]);
  return diff == 0;
}

int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

struct Response {
  int status = 200;
  std::string body;
  std::string etag;
  bool close = false;
};

Response Error(int status, const std::string& message) {
  Response r;
  r.status = status;
  r.body = Dump(Value{{"error", message}});
  return r;
}

// A parsed ".json" request target.
struct Target {
  Path path;
  std::string orderBy;
  bool silent = false;
  std::string auth;
};

bool ParseTarget(const std::string& target, Target& out, std::string* error) {
  size_t q = target.find('?');
  std::string pathPart = target.substr(0, q);
  std::string query = q == std::string::npos ? "" : target.substr(q + 1);
  const std::string suffix = ".json";
  if (pathPart.size() < suffix.size() ||
      pathPart.compare(pathPart.size() - suffix.size(), suffix.size(), suffix) != 0) {
    *error = "the path must end in .json";
    return false;
  }
  pathPart.resize(pathPart.size() - suffix.size());
  size_t start = 0;
  while (start <= pathPart.size()) {
    size_t slash = pathPart.find('/', start);
    if (slash == std::string::npos) slash = pathPart.size();
    std::string raw = pathPart.substr(start, slash - start), key;
    start = slash + 1;
    if (raw.empty()) continue;
    if (!PercentDecode(raw, key) || !IsValidKey(key)) {
      *error = "the path has an invalid key; keys cannot be empty or contain . $ # [ ] /";
      return false;
    }
    out.path.keys.push_back(std::move(key));
  }
  if (out.path.keys.size() > 32) {
    *error = "the path is deeper than 32 keys";
    return false;
  }
  start = 0;
  while (start < query.size()) {
    size_t amp = query.find('&', start);
    if (amp == std::string::npos) amp = query.size();
    std::string pair = query.substr(start, amp - start);
    start = amp + 1;
    if (pair.empty()) continue;
    size_t eq = pair.find('=');
    std::string name, value;
    if (!PercentDecode(pair.substr(0, eq), name) ||
        !PercentDecode(eq == std::string::npos ? "" : pair.substr(eq + 1), value)) {
      *error = "the query has a malformed escape";
      return false;
    }
    if (name == "auth") {
      out.auth = value;
    } else if (name == "orderBy") {
      Value parsed = Value::parse(value, nullptr, false);
      if (!parsed.is_string()) {
        *error = "orderBy must be a valid JSON encoded path";
        return false;
      }
      std::string child = parsed.get<std::string>();
      if (child != "$key" && child != "$value" &&
          (child.empty() || child[0] == '$' || !ParsePath(child, nullptr))) {
        *error = "orderBy must be a valid JSON encoded path";
        return false;
      }
      out.orderBy = child;
    } else if (name == "print") {
      if (value != "silent" && value != "pretty") {
        *error = "print must be silent or pretty";
        return false;
      }
      out.silent = value == "silent";
    } else {
      *error = "the parameter \"" + name.substr(0, 40) + "\" is not supported";
      return false;
    }
  }
  return true;
}

Value ExportPatch(const Value& patch) {
  Value out = Value::object();
  for (auto it = patch.begin(); it != patch.end(); ++it) out[it.key()] = Export(it.value());
  return out;
}

std::string EventText(const char* name, const Path& path, const Value& data) {
  return std::string("event: ") + name +
         "\ndata: " + Dump(Value{{"path", path.ToString()}, {"data", data}}) + "\n\n";
}

}  // namespace

// One connection: requests in turn, or a single event stream.
class Session {
 public:
  Session(Server& server, int fd) : _Server(server), _Fd(fd) {}
  void Run();

 private:
  bool Send(const std::string& bytes);
  bool SendResponse(const Response& r, bool close);
  Response Handle(const HttpRequest& req, bool& stream, Target& target);
  void RunStream(const Target& target);

  Server& _Server;
  int _Fd;
};

bool Session::Send(const std::string& bytes) {
  size_t sent = 0;
  Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(_Server._Options.sendTimeoutMs);
  while (sent < bytes.size()) {
    ssize_t n = ::send(_Fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    pollfd fds[2] = {{_Fd, POLLOUT, 0}, {_Server._StopFd, POLLIN, 0}};
    int left = RemainingMs(deadline);
    if (left == 0 || ::poll(fds, 2, left) <= 0 || (fds[1].revents & POLLIN)) return false;
    if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
  }
  return true;
}

bool Session::SendResponse(const Response& r, bool close) {
  std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + Reason(r.status) + "\r\n";
  if (r.status != 204) {
    head += "Content-Type: application/json; charset=utf-8\r\n";
    head += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
  }
  head += "Cache-Control: no-cache\r\n";
  if (!r.etag.empty()) head += "ETag: " + r.etag + "\r\n";
  head += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
  return Send(head + (r.status == 204 ? "" : r.body));
}

void Session::Run() {
  const ServerOptions& o = _Server._Options;
  RequestParser parser(o.maxHeaderBytes, o.maxBodyBytes);
  std::string buffer;
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(o.idleTimeoutMs);
  char chunk[16384];
  for (;;) {
    HttpRequest req;
    RequestParser::State state = parser.Parse(buffer, req);
    if (state == RequestParser::State::Error) {
      SendResponse(Error(parser.ErrorStatus(), parser.ErrorText()), true);
      return;
    }
    if (state == RequestParser::State::Done) {
      bool stream = false;
      Target target;
      Response r = Handle(req, stream, target);
      if (stream) {
        RunStream(target);
        return;
      }
      bool close = r.close || req.WantsClose();
      if (!SendResponse(r, close) || close) return;
      deadline = Clock::now() +
                 std::chrono::milliseconds(buffer.empty() ? o.idleTimeoutMs : o.requestTimeoutMs);
      continue;
    }
    pollfd fds[2] = {{_Fd, POLLIN, 0}, {_Server._StopFd, POLLIN, 0}};
    int left = RemainingMs(deadline);
    int ready = left == 0 ? 0 : ::poll(fds, 2, left);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      if (!buffer.empty()) SendResponse(Error(408, "the request took too long"), true);
      return;
    }
    if (fds[1].revents & POLLIN) return;
    ssize_t n = ::recv(_Fd, chunk, sizeof chunk, 0);
    if (n == 0) return;
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      return;
    }
    if (buffer.empty()) deadline = Clock::now() + std::chrono::milliseconds(o.requestTimeoutMs);
    buffer.append(chunk, static_cast<size_t>(n));
  }
}

Response Session::Handle(const HttpRequest& req, bool& stream, Target& target) {
  const ServerOptions& o = _Server._Options;
  std::string why;
  if (!ParseTarget(req.target, target, &why)) return Error(400, why);
  if (!o.authToken.empty() && !SameSecret(target.auth, o.authToken)) {
    return Error(401, "Permission denied");
  }
  EmbeddedStore& store = *_Server._Store;
  const bool wantTag = req.Header("x-firebase-etag") == "true";
  const std::string ifMatch = req.Header("if-match");
  if (req.method == "GET") {
    if (!target.orderBy.empty() && !_Server._Rules.Allows(target.path, target.orderBy)) {
      return Error(400, "Index not defined, add \".indexOn\": \"" + target.orderBy +
                            "\", for path \"" + target.path.ToString() + "\", to the rules");
    }
    if (req.Header("accept").find("text/event-stream") != std::string::npos) {
      stream = true;
      return Response();
    }
    Response r;
    if (wantTag) {
      TaggedValue tagged = store.ReadTagged(target.path);
      r.etag = tagged.tag;
      r.body = Dump(Export(tagged.value));
    } else {
      r.body = Dump(Export(store.Read(target.path)));
    }
    if (target.silent) r.status = 204;
    return r;
  }
  if (req.method == "PUT" || req.method == "DELETE") {
    Value stored;
    if (req.method == "PUT") {
      Value parsed = Value::parse(req.body, nullptr, false);
      if (parsed.is_discarded()) {
        return Error(400, "Invalid data; couldn't parse JSON object, array, or value.");
      }
      if (!Normalize(parsed, stored, &why)) return Error(400, "Invalid data; " + why);
    }
    std::string error;
    Response r;
    if (!ifMatch.empty()) {
      TaggedValue current;
      switch (store.PutIfMatch(target.path, stored, ifMatch, current, &error)) {
        case WriteOutcome::Conflict:
          r.status = 412;
          r.etag = current.tag;
          r.body = Dump(Export(current.value));
          return r;
        case WriteOutcome::Failed:
          return Error(500, error);
        case WriteOutcome::Committed:
          break;
      }
    } else if (!store.Put(target.path, stored, &error)) {
      return Error(500, error);
    }
    if (wantTag) r.etag = ETagOf(stored);
    r.body = Dump(Export(stored));
    if (target.silent) r.status = 204;
    return r;
  }
  if (req.method == "PATCH") {
    if (!ifMatch.empty()) return Error(400, "if-match is supported for PUT and DELETE only");
    Value parsed = Value::parse(req.body, nullptr, false);
    if (parsed.is_discarded()) {
      return Error(400, "Invalid data; couldn't parse JSON object, array, or value.");
    }
    Value patch;
    if (!NormalizePatch(parsed, patch, &why)) return Error(400, "Invalid data; " + why);
    std::string error;
    if (!store.Patch(target.path, patch, &error)) return Error(500, error);
    Response r;
    r.body = Dump(ExportPatch(patch));
    if (target.silent) r.status = 204;
    return r;
  }
  Response r = Error(405, "the method " + req.method.substr(0, 20) + " is not supported");
  r.close = true;
  return r;
}

void Session::RunStream(const Target& target) {
  const ServerOptions& o = _Server._Options;
  struct Outbox {
    std::mutex mutex;
    std::string pending;
    bool overflow = false;
    int wake = -1;
  };
  auto box = std::make_shared<Outbox>();
  box->wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (box->wake < 0) return;
  if (!Send("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n"
            "Connection: close\r\n\r\n")) {
    ::close(box->wake);
    return;
  }
  const Path watched = target.path;
  uint64_t watch = _Server._Store->Watch(
      watched, [box, watched](const EmbeddedStore::Change& change, const Value& root) {
        std::string text;
        if (change.kind == EmbeddedStore::ChangeKind::Initial) {
          text = EventText("put", Path(), Export(change.data));
        } else if (watched.IsPrefixOf(change.path)) {
          Path rel = change.path.RelativeTo(watched);
          text = change.kind == EmbeddedStore::ChangeKind::Put
                     ? EventText("put", rel, Export(change.data))
                     : EventText("patch", rel, ExportPatch(change.data));
        } else {
          text = EventText("put", Path(), Export(GetAt(root, watched)));
        }
        std::lock_guard lock(box->mutex);
        if (box->pending.size() + text.size() > MAX_STREAM_BACKLOG) {
          box->overflow = true;
        } else {
          box->pending += text;
        }
        uint64_t one = 1;
        ssize_t ignored = ::write(box->wake, &one, sizeof one);
        (void)ignored;
      });
  Clock::time_point nextKeepAlive = Clock::now() + std::chrono::milliseconds(o.keepAliveMs);
  char sink[4096];
  for (;;) {
    std::string out;
    bool overflow = false;
    {
      std::lock_guard lock(box->mutex);
      out.swap(box->pending);
      overflow = box->overflow;
    }
    if (overflow) break;  // the client reads too slowly to keep up: it will reconnect
    if (!out.empty() && !Send(out)) break;
    if (Clock::now() >= nextKeepAlive) {
      if (!Send("event: keep-alive\ndata: null\n\n")) break;
      nextKeepAlive = Clock::now() + std::chrono::milliseconds(o.keepAliveMs);
    }
    pollfd fds[3] = {{_Fd, POLLIN, 0}, {box->wake, POLLIN, 0}, {_Server._StopFd, POLLIN, 0}};
    int ready = ::poll(fds, 3, std::max(1, RemainingMs(nextKeepAlive)));
    if (ready < 0 && errno != EINTR) break;
    if (fds[2].revents & POLLIN) break;
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t n = ::recv(_Fd, sink, sizeof sink, 0);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
    }
    if (fds[1].revents & POLLIN) {
      uint64_t count = 0;
      ssize_t ignored = ::read(box->wake, &count, sizeof count);
      (void)ignored;
    }
  }
  _Server._Store->Unwatch(watch);
  ::close(box->wake);
}

Server::Server(ServerOptions options) : _Options(std::move(options)) {}

Server::~Server() { Stop(); }

bool Server::Start(std::string* error) {
  if (!_Options.rulesText.empty() && !_Rules.Parse(_Options.rulesText, error)) return false;
  _Store = EmbeddedStore::Open(_Options.dataDir, error);
  if (!_Store) return false;
  std::string bind = _Options.bindAddress == "localhost" ? "127.0.0.1" : _Options.bindAddress;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(_Options.port));
  if (_Options.port < 0 || _Options.port > 65535 ||
      inet_pton(AF_INET, bind.c_str(), &addr.sin_addr) != 1) {
    if (error) *error = "the bind address must be an IPv4 address and the port 0 to 65535";
    return false;
  }
  _Listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(_Listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (_Listen < 0 || ::bind(_Listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(_Listen, 128) != 0) {
    if (error)
      *error = std::string("cannot listen on ") + bind + ":" + std::to_string(_Options.port) +
               ": " + std::strerror(errno);
    if (_Listen >= 0) ::close(_Listen);
    _Listen = -1;
    return false;
  }
  socklen_t len = sizeof addr;
  ::getsockname(_Listen, reinterpret_cast<sockaddr*>(&addr), &len);
  _Port = ntohs(addr.sin_port);
  _Options.bindAddress = bind;
  _StopFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  _Started = true;
  _Acceptor = std::thread(&Server::AcceptLoop, this);
  return true;
}

std::string Server::Address() const {
  return "http://" + _Options.bindAddress + ":" + std::to_string(_Port);
}

void Server::Stop() {
  if (!_Started) return;
  _Started = false;
  uint64_t one = 1;
  ssize_t ignored = ::write(_StopFd, &one, sizeof one);
  (void)ignored;
  if (_Acceptor.joinable()) _Acceptor.join();
  ::close(_Listen);
  ::close(_StopFd);
  _Listen = _StopFd = -1;
  _Store.reset();
}

void Server::AcceptLoop() {
  for (;;) {
    {
      std::lock_guard lock(_Mutex);
      for (auto it = _Connections.begin(); it != _Connections.end();) {
        if ((*it)->done) {
          (*it)->thread.join();
          it = _Connections.erase(it);
        } else {
          ++it;
        }
      }
    }
    pollfd fds[2] = {{_Listen, POLLIN, 0}, {_StopFd, POLLIN, 0}};
    int ready = ::poll(fds, 2, 1000);
    if (ready < 0 && errno != EINTR) break;
    if (fds[1].revents & POLLIN) break;
    if (!(fds[0].revents & POLLIN)) continue;
    int fd = ::accept4(_Listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) continue;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (_Active.load() >= _Options.maxConnections) {
      const std::string body = "{\"error\": \"too many connections\"}";
      const std::string busy =
          "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\n"
          "Content-Length: " +
          std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
      ssize_t ignored = ::send(fd, busy.data(), busy.size(), MSG_NOSIGNAL);
      (void)ignored;
      ::close(fd);
      continue;
    }
    auto connection = std::make_unique<Connection>();
    Connection* c = connection.get();
    ++_Active;
    c->thread = std::thread([this, c, fd] {
      Serve(fd);
      --_Active;
      c->done = true;
    });
    std::lock_guard lock(_Mutex);
    _Connections.push_back(std::move(connection));
  }
  std::lock_guard lock(_Mutex);
  for (auto& c : _Connections) c->thread.join();
  _Connections.clear();
}

void Server::Serve(int fd) {
  Session(*this, fd).Run();
  // A lingering close: the client gets to read our last answer (a 413, say) before unread bytes
  // of its request would make the close a reset.
  ::shutdown(fd, SHUT_WR);
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(500);
  char sink[16384];
  size_t drained = 0;
  while (drained < (4u << 20)) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {_StopFd, POLLIN, 0}};
    int left = RemainingMs(deadline);
    if (left == 0 || ::poll(fds, 2, left) <= 0 || (fds[1].revents & POLLIN)) break;
    ssize_t n = ::recv(fd, sink, sizeof sink, 0);
    if (n <= 0) break;
    drained += static_cast<size_t>(n);
  }
  ::close(fd);
}

}  // namespace rtdb::server
