#pragma once
// Makes the render components usable from scene and template data: "Camera", "MeshRenderer",
// "Light", "Skybox", "TextMesh", "ParticleSystem". Call once at start-up.
namespace engine {
void registerRenderComponents();
}
