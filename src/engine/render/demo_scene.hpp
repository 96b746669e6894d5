#pragma once
// A small scene that shows every kind of thing the renderer draws: ground, boxes, a road strip,
// a car body with four wheels, 3D text, rain, sky and fog, and a display-layer ("UI") quad and
// label seen by an orthographic "UICamera" over the world. Used by the screenshot test, the frame
// benchmark and the render demo tool.
namespace engine {

struct DemoSceneOptions {
  bool rain = true;
  int extraBoxes = 0;  // more boxes along the road, for load
};

void buildRenderDemoScene(const DemoSceneOptions& options = {});

// Colour of the display-layer quad, which sits at the centre of the screen in front of the
// world's blue "Backdrop" box; the screenshot test checks that it is drawn over it.
constexpr float kDemoUiQuadColor[3] = {1.0f, 0.0f, 1.0f};

}  // namespace engine
