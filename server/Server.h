#pragma once
// tazuline-db's server: the embedded tree of a data folder served over the hosted database's REST
// protocol subset (GET, PUT, PATCH, DELETE on ".json" paths; orderBy; event streams with put,
// patch and keep-alive; ETag and if-match with 412). One thread per connection, bounded in number.
#include <atomic>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/Rules.h"

namespace rtdb {
class EmbeddedStore;
}

namespace rtdb::server {

struct ServerOptions {
  std::string bindAddress = "127.0.0.1";
  int port = 0;  // 0: a free port
  std::string dataDir;
  std::string rulesText;  // a rules document, or empty for none
  std::string authToken;  // when set, every request must carry auth=<token>
  size_t maxHeaderBytes = 16u << 10;
  size_t maxBodyBytes = 16u << 20;
  int maxConnections = 256;
  int keepAliveMs = 30000;       // an event stream's keep-alive period
  int idleTimeoutMs = 60000;     // a connection waiting for its next request
  int requestTimeoutMs = 10000;  // a request being received
  int sendTimeoutMs = 10000;     // a client that does not read
};

class Server {
 public:
  explicit Server(ServerOptions options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Opens the store, binds and starts serving. False, with `error` set, when it cannot.
  bool Start(std::string* error);
  // "http://127.0.0.1:PORT".
  std::string Address() const;
  int Port() const { return _Port; }
  // Ends every connection and waits for their threads.
  void Stop();

 private:
  struct Connection {
    std::thread thread;
    std::atomic<bool> done{false};
  };
  void AcceptLoop();
  void Serve(int fd);

  friend class Session;
  ServerOptions _Options;
  Rules _Rules;
  std::shared_ptr<EmbeddedStore> _Store;
  int _Listen = -1;
  int _StopFd = -1;
  int _Port = 0;
  std::thread _Acceptor;
  std::mutex _Mutex;
  std::list<std::unique_ptr<Connection>> _Connections;
  std::atomic<int> _Active{0};
  bool _Started = false;
};

}  // namespace rtdb::server
