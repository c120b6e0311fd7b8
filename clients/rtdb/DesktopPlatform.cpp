#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "clients/rtdb/AppPlatform.h"
#include "clients/rtdb/CurlCalls.h"  // last: it redefines the curl_* names
#include "clients/rtdb/EmbeddedBackend.h"
#include "engine/Log.h"
#include "rtdb/EmbeddedStore.h"

namespace rtdb {

DependencyStatus CheckPlatform(const Config& config, const std::string& url) {
  if (sqlite3_threadsafe() == 0) return DependencyStatus::UnavailableOther;
  if (!url.empty()) {
    // Only a hosted database needs libcurl, with TLS.
    if (!LoadCurl(nullptr)) return DependencyStatus::UnavailableMissing;
    curl_version_info_data* curl = curl_version_info(CURLVERSION_NOW);
    if (!curl || !(curl->features & CURL_VERSION_SSL)) return DependencyStatus::UnavailableOther;
    return DependencyStatus::Available;
  }
  if (config.DataDir.empty()) return DependencyStatus::UnavailableMissing;
  std::error_code ec;
  std::filesystem::create_directories(config.DataDir, ec);
  if (!std::filesystem::is_directory(config.DataDir, ec) ||
      access(config.DataDir.c_str(), W_OK | X_OK) != 0) {
    return DependencyStatus::UnavailablePermission;
  }
  return DependencyStatus::Available;
}

// The embedded database of a data folder is the desktop's: its tree is in SQLite.
std::shared_ptr<Backend> MakeEmbeddedBackend(const std::string& dataDir,
                                             ExecutorFactory executors) {
  std::string error;
  std::shared_ptr<EmbeddedStore> store = EmbeddedStore::Open(dataDir, &error);
  if (!store) {
    eng::Log::Error(error);
    return MakeFailedBackend(error, std::move(executors));
  }
  return MakeEmbeddedBackend(std::move(store), std::move(executors));
}

std::shared_ptr<Backend> MakePlatformEmbeddedBackend(const Config& config) {
  return MakeEmbeddedBackend(config.DataDir, config.Executors);
}

std::shared_ptr<HttpTransport> MakePlatformTransport(const HttpLimits& limits) {
  return MakeCurlTransport(limits);
}

}  // namespace rtdb
