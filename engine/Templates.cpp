#include "engine/Templates.h"

#include <map>

namespace eng {
namespace {
std::map<std::string, TemplateBuilder>& TemplateMap() {
  static std::map<std::string, TemplateBuilder> m;
  return m;
}
std::map<std::string, ScreenBuilder>& ScreenMap() {
  static std::map<std::string, ScreenBuilder> m;
  return m;
}
}  // namespace

namespace Templates {
void Register(const std::string& path, TemplateBuilder builder) { TemplateMap()[path] = std::move(builder); }
void RegisterScreen(const std::string& name, ScreenBuilder builder) { ScreenMap()[name] = std::move(builder); }
const TemplateBuilder* Find(const std::string& path) {
  auto it = TemplateMap().find(path);
  return it == TemplateMap().end() ? nullptr : &it->second;
}
const ScreenBuilder* FindScreen(const std::string& name) {
  auto it = ScreenMap().find(name);
  return it == ScreenMap().end() ? nullptr : &it->second;
}
}  // namespace Templates

}  // namespace eng
