#pragma once
// The embedded database: a client of the in-process store of a data folder (or of the page's
// localStorage in the browser). Its operations run in order on its worker executor; listeners and
// continuations run on its event executor. `executors` makes both (empty: ThreadExecutors()).
#include <memory>
#include <string>

#include "clients/rtdb/Backend.h"

namespace rtdb {

class EmbeddedStore;

// A failed backend (MakeFailedBackend) when the folder cannot be used; the reason is logged.
// (DesktopPlatform.cpp; the browser has no data folder.)
std::shared_ptr<Backend> MakeEmbeddedBackend(const std::string& dataDir,
                                             ExecutorFactory executors = {});
// A client of a store already open.
std::shared_ptr<Backend> MakeEmbeddedBackend(std::shared_ptr<EmbeddedStore> store,
                                             ExecutorFactory executors = {});

}  // namespace rtdb
