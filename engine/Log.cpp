#include "engine/Log.h"

#include <cstdio>
#include <mutex>

namespace eng {
namespace {

struct LogState {
  std::mutex mutex;
  bool toStderr = true;
  Log::LineWriter stderrWriter = nullptr;
  FILE* file = nullptr;
  std::vector<LogLine> lines;
};

LogState& State() {
  static LogState* state = new LogState();  // never destroyed: threads may log during exit
  return *state;
}

void Write(LogLevel level, std::string_view text) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  const char* tag = level == LogLevel::Error ? "error" : "info";
  if (s.toStderr && s.stderrWriter) {
    std::string line;
    line.reserve(text.size() + 8);
    line.append("[").append(tag).append("] ").append(text);
    s.stderrWriter(level, line);
  } else if (s.toStderr) {
    std::fprintf(stderr, "[%s] %.*s\n", tag, static_cast<int>(text.size()), text.data());
  }
  if (s.file) {
    std::fprintf(s.file, "[%s] %.*s\n", tag, static_cast<int>(text.size()), text.data());
    std::fflush(s.file);
  }
  // Bounded, so a long-running game does not grow without end.
  if (s.lines.size() >= 100000) s.lines.erase(s.lines.begin(), s.lines.begin() + 50000);
  s.lines.push_back({level, std::string(text)});
}

}  // namespace

namespace Log {
void Info(std::string_view text) { Write(LogLevel::Info, text); }
void Error(std::string_view text) { Write(LogLevel::Error, text); }

void SetStderr(bool on) {
  std::lock_guard lock(State().mutex);
  State().toStderr = on;
}

void SetStderrWriter(LineWriter writer) {
  std::lock_guard lock(State().mutex);
  State().stderrWriter = writer;
}

bool SetFile(const std::string& path) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.file) std::fclose(s.file);
  s.file = nullptr;
  if (path.empty()) return true;
  s.file = std::fopen(path.c_str(), "a");
  return s.file != nullptr;
}

std::vector<LogLine> Lines() {
  std::lock_guard lock(State().mutex);
  return State().lines;
}

void Clear() {
  std::lock_guard lock(State().mutex);
  State().lines.clear();
}

bool Contains(std::string_view text) {
  std::lock_guard lock(State().mutex);
  for (auto& l : State().lines)
    if (l.text == text) return true;
  return false;
}

std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}
}  // namespace Log

}  // namespace eng
