// The browser's part of opening a database: the embedded tree in the page's localStorage, HTTP
// through fetch. Nothing to load and no folder to check: both are there in every browser.
#include "clients/rtdb/AppPlatform.h"
#include "clients/rtdb/EmbeddedBackend.h"
#include "clients/rtdb/web/FetchTransport.h"
#include "clients/rtdb/web/LocalStorageTree.h"
#include "engine/Log.h"

namespace rtdb {

DependencyStatus CheckPlatform(const Config&, const std::string&) {
  return DependencyStatus::Available;
}

// The browser has no threads: the app passes a MainLoop's executors in `config.Executors`.
std::shared_ptr<Backend> MakePlatformEmbeddedBackend(const Config& config) {
  std::string error;
  std::shared_ptr<EmbeddedStore> store =
      OpenLocalStorageStore(eng::BrowserLocalStorage(), DEFAULT_TREE_ITEM, &error);
  if (!store) {
    eng::Log::Error(error);
    return MakeFailedBackend(error, config.Executors);
  }
  return MakeEmbeddedBackend(std::move(store), config.Executors);
}

std::shared_ptr<HttpTransport> MakePlatformTransport(const HttpLimits& limits) {
  return MakeFetchTransport(limits);
}

}  // namespace rtdb
