#pragma once
// The hosted database's REST protocol over HTTPS: reads as "path.json", listeners on a
// server-sent-event stream each (reconnecting with back-off, resynchronised by the stream's first
// full put), transactions as an ETag read followed by a PUT with if-match.
#include <memory>
#include <string>

#include "clients/rtdb/Backend.h"
#include "clients/rtdb/Http.h"
#include "clients/rtdb/Url.h"

namespace rtdb {

struct RestOptions {
  DatabaseAddress address;
  std::string accessToken;  // sent as auth=; never logged
  HttpLimits limits;
  int reconnectMinMs = 250;
  int reconnectMaxMs = 30000;
  ExecutorFactory executors = nullptr;  // its worker and event executors; empty: ThreadExecutors()
};

std::shared_ptr<Backend> MakeRestBackend(RestOptions options);

}  // namespace rtdb
