#include "engine/backend/store/MoveAside.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace eng::store {
namespace {

constexpr const char* SIDE_SUFFIXES[] = {"-wal", "-shm", "-journal"};
constexpr int MAX_ATTEMPTS = 1000;

bool Exists(const std::string& p) {
  std::error_code ec;
  // symlink_status: a dangling link still occupies the name.
  return std::filesystem::symlink_status(p, ec).type() != std::filesystem::file_type::not_found;
}

// Renames `from` to `to` only when `to` does not exist. Returns 0, or the errno of the failure
// (EEXIST when the name is taken).
int RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef __linux__
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
#endif
  // File systems without RENAME_NOREPLACE: a hard link fails on a taken name, atomically.
  if (link(from.c_str(), to.c_str()) == 0) {
    if (unlink(from.c_str()) == 0) return 0;
    int err = errno;
    unlink(to.c_str());
    return err;
  }
  if (errno == EEXIST) return EEXIST;
  // No hard links either (e.g. FAT): check, then rename. Only this process names these files.
  if (Exists(to)) return EEXIST;
  if (std::rename(from.c_str(), to.c_str()) == 0) return 0;
  return errno;
}

bool NameSetFree(const std::string& base) {
  if (Exists(base)) return false;
  for (const char* s : SIDE_SUFFIXES)
    if (Exists(base + s)) return false;
  return true;
}

}  // namespace

std::string MoveDatabaseAside(const std::string& path, const std::string& stamp,
                              std::string* error) {
  const std::string prefix = path + ".corrupt-" + stamp;
  std::string target;
  for (int attempt = 1; attempt <= MAX_ATTEMPTS && target.empty(); ++attempt) {
    std::string candidate = attempt == 1 ? prefix : prefix + "-" + std::to_string(attempt);
    if (!NameSetFree(candidate)) continue;
    int err = RenameNoReplace(path, candidate);
    if (err == EEXIST) continue;  // taken between the check and the rename
    if (err != 0) {
      *error = "cannot rename " + path + " to " + candidate + ": " + std::strerror(err);
      return {};
    }
    target = candidate;
  }
  if (target.empty()) {
    *error = "no free name of the form " + prefix + "-N beside " + path;
    return {};
  }
  for (const char* s : SIDE_SUFFIXES) {
    const std::string side = path + s;
    if (!Exists(side)) continue;
    int err = RenameNoReplace(side, target + s);
    if (err != 0) {
      *error = "moved " + path + " to " + target + " but cannot move " + side + " to " + target +
               s + ": " + std::strerror(err);
      return {};
    }
  }
  return target;
}

std::string UtcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &utc);
  return buf;
}

bool SyncDirectory(const std::string& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

}  // namespace eng::store
