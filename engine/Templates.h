#pragma once
// UI templates and screens, registered by resource path and screen name. A builder creates a fresh
// tree with World::Create and returns its root; it must not look up or change other objects.
#include <functional>
#include <string>

namespace eng {

class World;
class Object;

using TemplateBuilder = std::function<Object*(World&)>;
// A screen builder creates the screen's top-level objects.
using ScreenBuilder = std::function<void(World&)>;

namespace Templates {
void Register(const std::string& path, TemplateBuilder builder);
void RegisterScreen(const std::string& name, ScreenBuilder builder);
const TemplateBuilder* Find(const std::string& path);
const ScreenBuilder* FindScreen(const std::string& name);
}  // namespace Templates

}  // namespace eng
