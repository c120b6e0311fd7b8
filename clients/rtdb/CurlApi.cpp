#include "clients/rtdb/CurlApi.h"

#include <dlfcn.h>

#include <cassert>
#include <mutex>

namespace rtdb {
namespace {
// Guards the table's loading and global set-up and clean-up; users read g_api without it, which
// holds because ShutdownCurl comes after every user has stopped.
std::mutex g_mutex;
CurlApi g_api;
const CurlApi* g_loaded = nullptr;
bool g_tried = false;
std::string g_error;

template <class Fn>
bool Bind(void* lib, const char* name, Fn& fn) {
  fn = reinterpret_cast<Fn>(dlsym(lib, name));
  if (!fn && g_error.empty()) g_error = std::string("libcurl has no ") + name;
  return fn != nullptr;
}

void Load() {
  // dlopen of a mapped library only counts a reference: the mapping stays for the process.
  void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* why = dlerror();
    g_error = std::string("cannot load libcurl: ") + (why ? why : "unknown reason");
    return;
  }
  CurlApi a;
  bool ok =
      Bind(lib, "curl_global_init", a.global_init) &&
      Bind(lib, "curl_global_cleanup", a.global_cleanup) &&
      Bind(lib, "curl_version_info", a.version_info) && Bind(lib, "curl_easy_init", a.easy_init) &&
      Bind(lib, "curl_easy_cleanup", a.easy_cleanup) &&
      Bind(lib, "curl_easy_reset", a.easy_reset) && Bind(lib, "curl_easy_setopt", a.easy_setopt) &&
      Bind(lib, "curl_easy_getinfo", a.easy_getinfo) &&
      Bind(lib, "curl_easy_strerror", a.easy_strerror) &&
      Bind(lib, "curl_slist_append", a.slist_append) &&
      Bind(lib, "curl_slist_free_all", a.slist_free_all) &&
      Bind(lib, "curl_multi_init", a.multi_init) &&
      Bind(lib, "curl_multi_cleanup", a.multi_cleanup) &&
      Bind(lib, "curl_multi_add_handle", a.multi_add_handle) &&
      Bind(lib, "curl_multi_remove_handle", a.multi_remove_handle) &&
      Bind(lib, "curl_multi_perform", a.multi_perform) &&
      Bind(lib, "curl_multi_poll", a.multi_poll) &&
      Bind(lib, "curl_multi_wakeup", a.multi_wakeup) &&
      Bind(lib, "curl_multi_info_read", a.multi_info_read);
  if (!ok) return;
  g_error.clear();
  if (a.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    g_error = "libcurl's global set-up failed";
    return;
  }
  g_api = a;
  g_loaded = &g_api;
}
}  // namespace

const CurlApi* LoadCurl(std::string* error) {
  std::lock_guard lock(g_mutex);
  if (!g_tried) {
    g_tried = true;
    Load();
  }
  if (error) *error = g_error;
  return g_loaded;
}

void ShutdownCurl() {
  std::lock_guard lock(g_mutex);
  if (!g_loaded) return;
  CurlApi& a = g_api;
  if (a.global_cleanup) a.global_cleanup();
  g_loaded = nullptr;
  g_tried = false;  // the next LoadCurl sets it up again
  g_error.clear();
}

const CurlApi& Curl() {
  assert(g_loaded && "libcurl used before LoadCurl succeeded; check LoadCurl's answer first");
  return g_api;
}

}  // namespace rtdb
