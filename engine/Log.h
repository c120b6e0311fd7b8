#pragma once
// The engine log: information and error lines, tagged with a level. Sinks are stderr (by default),
// an optional file, and an in-memory record that tests read. Thread-safe. Never log a secret.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class LogLevel { Info, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

namespace Log {
void Info(std::string_view text);
void Error(std::string_view text);

// Sinks. Stderr is on by default; the file sink appends to `path` (empty path closes it).
void SetStderr(bool on);
// Where the stderr sink's lines go: the C stream by default, or `writer`, which gets each whole
// line ("[info] text", no line feed) in one call. For a backend whose stderr is costly per
// character (the browser runtime's goes to the page's console a character at a time).
// nullptr: the C stream again.
using LineWriter = void (*)(LogLevel level, const std::string& line);
void SetStderrWriter(LineWriter writer);
bool SetFile(const std::string& path);
// Every line is also kept in memory until cleared; tests read it.
std::vector<LogLine> Lines();
void Clear();
// True when some line's text equals `text` exactly.
bool Contains(std::string_view text);

// `text` in double quotes, with '"' and '\\' backslash-escaped and control and non-ASCII bytes as
// \xNN, for text from outside (a key, a stored value) that must not forge or break a log line.
std::string Quote(std::string_view text);
}  // namespace Log

}  // namespace eng
