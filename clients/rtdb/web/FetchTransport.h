#pragma once
// The browser's HTTP transport for the REST database: requests through fetch (one at a time, in
// the order they were made, as the desktop's), event streams through fetch with the answer's body
// read as it arrives and parsed by the same event-stream parser as the desktop's. Everything runs
// on the page's one thread: the callbacks come from the browser's event loop, never inside the
// call that started them. A write (any method but GET) is sent with keepalive, so one still under
// way when the page goes away is completed by the browser.
//
// Streams use fetch rather than EventSource: an EventSource hides the status and body of an answer
// that is not a stream (a refused token, a missing index), which the client acts on, and it
// reconnects by itself where the client keeps its own back-off and resynchronisation.
#include <memory>

#include "clients/rtdb/Transport.h"

namespace rtdb {

std::shared_ptr<HttpTransport> MakeFetchTransport(HttpLimits limits);

}  // namespace rtdb
