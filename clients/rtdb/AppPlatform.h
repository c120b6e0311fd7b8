#pragma once
// What opening a database needs from the machine it runs on, kept out of App.cpp: the desktop
// (DesktopPlatform.cpp) checks SQLite, libcurl with TLS and the data folder, keeps the embedded
// tree in SQLite and speaks HTTP through libcurl; the browser (web/BrowserPlatform.cpp) keeps the
// tree in localStorage and speaks HTTP through fetch.
#include <memory>
#include <string>

#include "clients/rtdb/App.h"
#include "clients/rtdb/Backend.h"
#include "clients/rtdb/Transport.h"

namespace rtdb {

// The machine's part of the dependency check; `url` is the address the database will open with
// (empty: the embedded one).
DependencyStatus CheckPlatform(const Config& config, const std::string& url);
// The embedded database of this machine (a failed backend, logged, when it cannot be used).
std::shared_ptr<Backend> MakePlatformEmbeddedBackend(const Config& config);
// The HTTP transport of this machine.
std::shared_ptr<HttpTransport> MakePlatformTransport(const HttpLimits& limits);

}  // namespace rtdb
