#pragma once
// The frame loop. One frame, in order:
//   platform events -> input -> pending start() calls -> physics steps (fixed 0.02 s, as many as
//   the scaled time owes; each: fixedUpdate of every component, then the physics modules'
//   simulation and trigger reports) -> update -> scheduled calls and sequences that are due ->
//   lateUpdate -> render (world, then display layer) -> GUI pass -> present -> end of frame
//   (deferred destruction, then a pending scene load).
// At time scale 0 game time stands still: no physics steps, scheduled calls or sequences, while
// frames, update, lateUpdate and the GUI pass go on.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_module.hpp"

namespace engine {

class Component;
class GameObject;
class Scene;

class Engine {
 public:
  enum class Clock { Virtual, Real };
  static constexpr double kVirtualFrameSeconds = 1.0 / 47.0;
  // The real clock measures frames in whole ticks of this length (the remainder is carried to
  // the next frame), so a frame step can be written down and given back exactly.
  static constexpr double kRealTickSeconds = 1e-4;
  // The longest frame step: a stalled frame (debugger, slow load) must not flood the physics
  // with catch-up steps.
  static constexpr double kMaxFrameSeconds = 0.25;

  // The clocks that decide when physics steps, scheduled calls and sequences fall due: restoring
  // them puts a run back to the moment it was saved at (a replay starts where its race did).
  struct ClockState {
    double time = 0;
    double fixedTime = 0;
    double unscaledTime = 0;
    float timeScale = 1;
    long frameCount = 0;
  };

  // One per process, as there is one window and one frame loop; everything a run holds lives in
  // its state, which reset() replaces, so tests start from a clean engine without a new one.
  static Engine& instance();

  // Headless runs have no window; their clock is virtual (one frame = 1/47 s) by default.
  void setHeadless(bool headless);
  bool headless() const { return headless_; }
  void setClock(Clock clock) { clock_ = clock; }
  Clock clock() const { return clock_; }
  // While set, each frame's unscaled step comes from `source` instead of the clock (a replay
  // feeding the recorded steps); the source may also set the time scale the frame runs at. Its
  // value is clamped to 0..kMaxFrameSeconds. An empty function gives the clock back.
  void setFrameSource(std::function<double()> source);
  // The unscaled step of the frame running or last run, exactly as the clocks advanced by it.
  double frameSeconds() const;
  ClockState clockState() const;
  void restoreClockState(const ClockState& state);
  void setScreenSize(int width, int height);
  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }

  void addModule(EngineModule* module);
  void removeModule(EngineModule* module);
  // The modules added, in the order they were added: how the game finds the services whoever
  // runs it gave the engine (a replay's controls, a recorder), without a global of its own.
  const std::vector<EngineModule*>& modules() const;
  // Changes whenever a module is added or removed: a caller that looks for modules of a kind
  // (a cast each) can keep what it found until then.
  std::uint64_t modulesVersion() const { return modulesVersion_; }

  void runFrame();
  void runFrames(int count);
  // Runs frames until `done` returns true or `maxFrames` have run; returns frames run.
  long runUntil(const std::function<bool()>& done, long maxFrames);
  void requestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  Scene& activeScene();
  Scene& persistentScene();

  // Destroys every object of every scene and resets time, scheduling and layers' users; for
  // tests and for a clean shutdown. Modules stay registered.
  void reset();

  // While a batch is open, new components are not awoken; closing the outermost batch awakens
  // every component created in it whose object is active (scene and template loading use this,
  // so references between the new objects are set before any awake()).
  void beginBatch();
  void endBatch();

  // --- used by GameObject, Component and SceneManager ---
  void registerComponent(Component* component);
  void componentActivated(Component* component);  // awake/onEnable bookkeeping
  // Re-reads whether the component takes part in the frame's passes (started, enabled, on an
  // active object, not destroyed) after one of those changed, and files it in the pass lists.
  void refreshLive(Component* component);
  void scheduleDestroy(GameObject* object);
  void scheduleDestroy(Component* component);
  void requestSceneLoad(std::string name);
  // Replaces the active scene now (outside a frame: start-up and tests).
  void loadSceneNow(std::string name);
  std::size_t componentCount() const;

 private:
  friend class Component;
  Engine();
  void dropDeadSchedules();
  void forEachModule(const std::function<void(EngineModule*)>& call);
  struct State;
  void advanceClock();
  void runStarts();
  void runPhysicsSteps();
  struct PassList;
  // Runs `hook` of every component in the pass list, in creation order. A component that stops
  // taking part during the pass is skipped when its turn comes; one that starts taking part runs
  // in this pass when it comes after the running one, as if every component were checked in turn.
  void runPass(PassList& pass, void (Component::*hook)());
  void runGuiPass();
  void endOfFrame();
  void processDestroys();
  // Drops every list entry that points at a destroyed component (before memory is freed).
  void forgetDestroyed();
  void destroyNow(GameObject* object);
  void loadPendingScene();

  bool headless_ = true;
  Clock clock_ = Clock::Virtual;
  int screenWidth_ = 1280;
  int screenHeight_ = 720;
  bool quitRequested_ = false;
  std::uint64_t modulesVersion_ = 1;
  std::unique_ptr<State> state_;
};

}  // namespace engine
