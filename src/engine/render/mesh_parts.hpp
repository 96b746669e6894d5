#pragma once
// Many small shapes merged into one mesh, each with its own place, turn, size and colour (the
// vertex colours): a whole street of buildings, a forest or a field of rocks drawn in one call.
// Scene data ("mesh": "parts", "parts": [...]): each part is an object with "shape" (box,
// cylinder, cone, sphere), "position" [x, y, z], "rotation" [x, y, z] (Euler degrees), "scale"
// [x, y, z], "size" (box), "radius" and "height" (cylinder, cone; radius for a sphere),
// "segments", "color" [r, g, b(, a)].
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/math/vec.hpp"
#include "engine/render/mesh.hpp"

namespace engine {

struct MeshPart {
  std::string shape = "box";
  Vec3 position;
  Vec3 rotation;  // Euler degrees, as transforms take them
  Vec3 scale = Vec3::one();
  Vec3 size = Vec3::one();
  float radius = 0.5f;
  float height = 1;
  int segments = 8;
  Color color = Color::white();
};

constexpr std::size_t kMaxMeshParts = 50000;

// Reads "parts" from scene data; false with `error` set (naming the part) when it is bad.
bool readMeshParts(const nlohmann::json& parts, std::vector<MeshPart>& out, std::string& error);
// What is wrong with a list of parts (empty when it can be built).
std::string checkMeshParts(const std::vector<MeshPart>& parts);
// The merged mesh.
std::shared_ptr<Mesh> buildMeshParts(const std::vector<MeshPart>& parts);

}  // namespace engine
