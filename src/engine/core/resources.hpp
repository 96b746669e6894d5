#pragma once
// Resources by name: object templates ("Vehicles/Saleen" -> assets/templates/Vehicles/Saleen.json),
// text ("speedometer1" -> assets/text/speedometer1.txt) and any asset file.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/math/quat.hpp"

namespace engine {

class GameObject;

class Resources {
 public:
  // Creates a new root object from a template, named like the template's object with the suffix
  // "(Clone)", at `position` and `rotation`, awake and active as authored. Null (logged) when the
  // template is missing or broken.
  static GameObject* instantiate(std::string_view templatePath, Vec3 position, Quat rotation);
  static GameObject* instantiate(std::string_view templatePath);
  static bool templateExists(std::string_view templatePath);
  // The text of assets/text/NAME.txt, or nothing.
  static std::optional<std::string> loadText(std::string_view name);
  // assets/<relativePath> when the file exists.
  static std::optional<std::filesystem::path> findAsset(std::string_view relativePath);
};

class SceneManager {
 public:
  // Replaces the active scene with assets/scenes/NAME.json at the end of the current frame.
  static void loadSceneAsync(std::string name);
  // Replaces the active scene at once (start-up and tests; not from inside a frame).
  static void loadScene(std::string name);
  static const std::string& activeSceneName();
};

}  // namespace engine
