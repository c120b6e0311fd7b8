#pragma once
// The embedded database: a client of the in-process store of a data folder. Its operations run in
// order on its worker executor; listeners and continuations run on its event executor.
#include <memory>
#include <string>

#include "clients/rtdb/Backend.h"

namespace rtdb {

// A failed backend (MakeFailedBackend) when the folder cannot be used; the reason is logged.
// `executors` makes its worker and event executors (empty: ThreadExecutors()).
std::shared_ptr<Backend> MakeEmbeddedBackend(const std::string& dataDir,
                                             ExecutorFactory executors = {});

}  // namespace rtdb
