#pragma once
// The embedded database: a client of the in-process store of a data folder. Its operations run in
// order on its own worker thread; listeners and continuations run on its event thread.
#include <memory>
#include <string>

#include "clients/rtdb/Backend.h"

namespace rtdb {

// A failed backend (MakeFailedBackend) when the folder cannot be used; the reason is logged.
std::shared_ptr<Backend> MakeEmbeddedBackend(const std::string& dataDir);

}  // namespace rtdb
