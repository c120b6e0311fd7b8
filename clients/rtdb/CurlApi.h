#pragma once
// libcurl, loaded when the REST client is first used rather than at start-up: the embedded
// database (the default) never needs it, and its TLS, LDAP and SSH libraries cost start-up time
// and memory. The library stays mapped for the process; its global state is set up on first use
// and cleaned up by the orderly shutdown (ShutdownCurl). Code that calls curl includes
// CurlCalls.h, which sends the usual curl_* names through this table.
#include <curl/curl.h>

#include <string>

namespace rtdb {

struct CurlApi {
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_global_cleanup) global_cleanup = nullptr;
  decltype(&::curl_version_info) version_info = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_easy_reset) easy_reset = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
  decltype(&::curl_multi_init) multi_init = nullptr;
  decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
  decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
  decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
  decltype(&::curl_multi_perform) multi_perform = nullptr;
  decltype(&::curl_multi_poll) multi_poll = nullptr;
  decltype(&::curl_multi_wakeup) multi_wakeup = nullptr;
  decltype(&::curl_multi_info_read) multi_info_read = nullptr;
};

// Loads libcurl once (any thread) and runs its global set-up; nullptr, with the reason in
// `error`, when the library or one of its functions is missing.
const CurlApi* LoadCurl(std::string* error);
// The loaded table; only valid after a successful LoadCurl.
const CurlApi& Curl();
// libcurl's global clean-up, when it was set up; a later LoadCurl sets it up again. Call only once
// every curl user has stopped: the app calls it last in its orderly shutdown, after every database
// is closed and the dependency check has ended.
void ShutdownCurl();

}  // namespace rtdb
