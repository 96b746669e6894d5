#pragma once
// A subsystem plugged into the frame loop (physics, input, rendering, GUI, audio, network).
// Every hook is optional.

namespace engine {

class EngineModule {
 public:
  virtual ~EngineModule() = default;
  virtual void onEvents() {}  // platform events, first in the frame
  virtual void onInput() {}   // refresh the input state
  virtual void onPhysicsStep(float /*dt*/) {
  }                                  // after the step's fixedUpdate: simulate, report triggers
  virtual void onRender() {}         // draw the world, then the display layer
  virtual void onGuiBegin() {}       // before the components' GUI pass
  virtual void onComponentGui() {}   // before each component's onGui (fresh GUI state)
  virtual void onGui() {}            // after the components' GUI pass
  virtual void onPresent() {}        // show the frame, pace to the target frame rate
  virtual void onSceneUnloaded() {}  // the previous scene's objects are gone
  virtual void onSceneLoaded() {}    // the new scene's objects exist and are awake
};

}  // namespace engine
