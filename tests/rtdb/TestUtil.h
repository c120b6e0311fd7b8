#pragma once
// Helpers of the rtdb tests: a temporary folder, a listener recorder, waiting, loopback sockets,
// raw HTTP and the tazuline-db process.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "clients/rtdb/Database.h"

namespace rtdb::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& Path() const { return _Path; }

 private:
  std::string _Path;
};

// Records a listener's calls.
class Recorder {
 public:
  ValueListener Listener();
  // Waits until `pred` holds for the recorded calls; false on timeout.
  bool WaitUntil(const std::function<bool(const std::vector<ValueChangedEventArgs>&)>& pred,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Waits for a snapshot whose exported value equals `value`.
  bool WaitForValue(const Value& value,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10));
  bool WaitForError(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  std::vector<ValueChangedEventArgs> Events();
  size_t Count();

 private:
  std::mutex _Mutex;
  std::condition_variable _Changed;
  std::vector<ValueChangedEventArgs> _Events;
};

// Waits for a task and returns it ended; fails the test on timeout.
template <class T>
const Task<T>& Await(const Task<T>& task,
                     std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
  if (!task.Wait(timeout)) throw std::runtime_error("task did not end in time");
  return task;
}

// A socket connected to 127.0.0.1:`port`, or -1 when nothing listens there.
int ConnectLoopback(int port);
// A socket listening on 127.0.0.1 at a port the system picks, set in `port`; -1 (and `port` 0) on
// failure. Both sockets are close-on-exec, so a spawned server does not inherit them.
int ListenLoopback(int& port);

// A raw HTTP exchange over a fresh connection: sends `request` as is, reads until the server
// closes or `timeout`. Returns the whole answer ("" when nothing came).
std::string RawHttp(int port, const std::string& request,
                    std::chrono::milliseconds timeout = std::chrono::seconds(5));
int StatusOf(const std::string& rawAnswer);
std::string BodyOf(const std::string& rawAnswer);

// How many threads process `pid` runs (from /proc), -1 when it cannot be read.
int ThreadsOf(pid_t pid);

// tazuline-db run as a child process.
class ServerProcess {
 public:
  ~ServerProcess();
  // Starts it and reads "listening on ..." from its stdout. False on failure or timeout.
  bool Start(const std::vector<std::string>& args);
  void Terminate();  // SIGTERM and wait
  void Kill();       // SIGKILL and wait
  const std::string& Url() const { return _Url; }
  int Port() const { return _Port; }
  pid_t Pid() const { return _Pid; }
  int ExitCode() const { return _ExitCode; }

 private:
  bool Wait(std::chrono::milliseconds timeout);
  pid_t _Pid = -1;
  std::string _Url;
  int _Port = 0;
  int _ExitCode = -1;
};

}  // namespace rtdb::test
