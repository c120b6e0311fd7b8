#pragma once
// The curl_* calls of this library go through the run-time loaded table of CurlApi.h. Include in
// .cpp files only, after every other header; call LoadCurl first.
#include "clients/rtdb/CurlApi.h"

#undef curl_easy_setopt
#undef curl_easy_getinfo
#define curl_global_init(...) ::rtdb::Curl().global_init(__VA_ARGS__)
#define curl_version_info(...) ::rtdb::Curl().version_info(__VA_ARGS__)
#define curl_easy_init(...) ::rtdb::Curl().easy_init(__VA_ARGS__)
#define curl_easy_cleanup(...) ::rtdb::Curl().easy_cleanup(__VA_ARGS__)
#define curl_easy_reset(...) ::rtdb::Curl().easy_reset(__VA_ARGS__)
#define curl_easy_setopt(...) ::rtdb::Curl().easy_setopt(__VA_ARGS__)
#define curl_easy_getinfo(...) ::rtdb::Curl().easy_getinfo(__VA_ARGS__)
#define curl_easy_strerror(...) ::rtdb::Curl().easy_strerror(__VA_ARGS__)
#define curl_slist_append(...) ::rtdb::Curl().slist_append(__VA_ARGS__)
#define curl_slist_free_all(...) ::rtdb::Curl().slist_free_all(__VA_ARGS__)
#define curl_multi_init(...) ::rtdb::Curl().multi_init(__VA_ARGS__)
#define curl_multi_cleanup(...) ::rtdb::Curl().multi_cleanup(__VA_ARGS__)
#define curl_multi_add_handle(...) ::rtdb::Curl().multi_add_handle(__VA_ARGS__)
#define curl_multi_remove_handle(...) ::rtdb::Curl().multi_remove_handle(__VA_ARGS__)
#define curl_multi_perform(...) ::rtdb::Curl().multi_perform(__VA_ARGS__)
#define curl_multi_poll(...) ::rtdb::Curl().multi_poll(__VA_ARGS__)
#define curl_multi_wakeup(...) ::rtdb::Curl().multi_wakeup(__VA_ARGS__)
#define curl_multi_info_read(...) ::rtdb::Curl().multi_info_read(__VA_ARGS__)
