#include "engine/core/engine.hpp"

#include <algorithm>
#include <chrono>
#include <map>
#include <unordered_set>

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/scene_loader.hpp"
#include "engine/core/time.hpp"
#include "engine/platform/log.hpp"

namespace engine {
namespace {

// Clock values read by Time.
struct Clocks {
  double time = 0;       // scaled game time at the start of this frame
  double fixedTime = 0;  // game time of the last physics step
  double unscaledTime = 0;
  float deltaTime = 0;  // scaled
  float unscaledDelta = 0;
  float timeScale = 1;  // as set; reads as 0 while held
  bool held = false;
  long frameCount = 0;
  int targetFrameRate = -1;
  bool inFixedStep = false;
};

Clocks& clocks() {
  static Clocks c;
  return c;
}

}  // namespace

// ---- Time ----

float Time::time() {
  auto& c = clocks();
  return static_cast<float>(c.inFixedStep ? c.fixedTime : c.time);
}
float Time::deltaTime() { return clocks().inFixedStep ? kFixedDeltaTime : clocks().deltaTime; }
float Time::unscaledTime() { return static_cast<float>(clocks().unscaledTime); }
float Time::unscaledDeltaTime() { return clocks().unscaledDelta; }
float Time::timeScale() { return clocks().held ? 0.0f : clocks().timeScale; }
void Time::setTimeScale(float scale) { clocks().timeScale = scale > 0 ? scale : 0; }
void Time::setHeld(bool held) { clocks().held = held; }
bool Time::held() { return clocks().held; }
long Time::frameCount() { return clocks().frameCount; }
int Time::targetFrameRate() { return clocks().targetFrameRate; }
void Time::setTargetFrameRate(int fps) { clocks().targetFrameRate = fps; }
bool Time::inFixedStep() { return clocks().inFixedStep; }

// ---- Engine state ----

struct Invoke {
  InvokeId id;
  Component* owner;
  std::weak_ptr<char> ownerLife;
  double due;
  float interval;  // < 0: once
  std::function<void()> fn;
};

struct RunningCoroutine {
  Component* owner;
  std::weak_ptr<char> ownerLife;
  Coroutine::Handle handle;
};

// The live components that override one per-frame moment, in creation order (by serial).
// Entries that stopped taking part stay until the list is next compacted (outside the pass), so
// the running pass never shifts under its cursor except by insertions, which move the cursor too.
struct Engine::PassList {
  explicit PassList(std::uint8_t h) : hook(h) {}
  std::uint8_t hook;
  std::vector<Component*> items;
  std::size_t cursor = 0;  // index of the component running now, while `running`
  bool running = false;
  bool stale = false;  // some entries no longer take part

  void insert(Component* c) {
    auto at = std::lower_bound(items.begin(), items.end(), c->serial_,
                               [](const Component* a, std::uint64_t s) { return a->serial_ < s; });
    const auto index = static_cast<std::size_t>(at - items.begin());
    items.insert(at, c);
    c->listed_ |= hook;
    if (running && index <= cursor) ++cursor;
  }
  void compact() {
    if (!stale || running) return;
    std::erase_if(items, [this](Component* c) {
      if (c->live_) return false;
      c->listed_ &= static_cast<std::uint8_t>(~hook);
      return true;
    });
    stale = false;
  }
};

struct Engine::State {
  std::unique_ptr<Scene> persistent = std::make_unique<Scene>("DontDestroyOnLoad");
  std::unique_ptr<Scene> active = std::make_unique<Scene>("Untitled");
  std::vector<EngineModule*> modules;
  std::vector<Component*> components;  // creation order; null once destroyed
  std::uint64_t nextSerial = 1;
  PassList update{kHookUpdate}, fixedUpdate{kHookFixedUpdate}, lateUpdate{kHookLateUpdate},
      gui{kHookGui};
  PassList* passes[4] = {&update, &fixedUpdate, &lateUpdate, &gui};
  std::vector<Component*> pendingStart;
  // Set when a pending start may have become due (a new entry, or a change of an enabled or
  // active flag); runStarts looks at the list only then.
  bool startsDue = false;
  std::vector<Invoke> invokes;
  InvokeId nextInvoke = 1;
  std::vector<RunningCoroutine> coroutines;
  int batchDepth = 0;
  std::vector<Component*> batch;
  std::vector<GameObject*> destroyObjects;
  std::vector<Component*> destroyComponents;
  std::string pendingScene;
  std::chrono::steady_clock::time_point lastFrame{};
  bool clockStarted = false;
  std::function<double()> frameSource;
  double frameSeconds = 0;

  // Sequences still suspended when the engine goes (a program ending mid-scene) end with it.
  ~State() {
    for (auto& rc : coroutines) rc.handle.destroy();
  }
};

namespace {
// The coroutine currently being started or resumed, so awaitables can find their promise.
Coroutine::promise_type* currentPromise = nullptr;
}  // namespace

void WaitForSeconds::await_suspend(Coroutine::Handle h) const noexcept {
  h.promise().wakeTime = clocks().time + seconds;
  h.promise().wakeFrame = -1;
}

void NextFrame::await_suspend(Coroutine::Handle h) const noexcept {
  h.promise().wakeTime = clocks().time;
  h.promise().wakeFrame = clocks().frameCount + 1;
}

Engine& Engine::instance() {
  static Engine e;
  return e;
}

Engine::Engine() : state_(std::make_unique<State>()) {}

void Engine::setHeadless(bool headless) {
  headless_ = headless;
  clock_ = headless ? Clock::Virtual : Clock::Real;
}

void Engine::setScreenSize(int width, int height) {
  screenWidth_ = std::max(1, width);
  screenHeight_ = std::max(1, height);
}

void Engine::addModule(EngineModule* module) {
  if (std::find(state_->modules.begin(), state_->modules.end(), module) == state_->modules.end()) {
    state_->modules.push_back(module);
    ++modulesVersion_;
  }
}

void Engine::removeModule(EngineModule* module) {
  if (std::erase(state_->modules, module) > 0) ++modulesVersion_;
}

const std::vector<EngineModule*>& Engine::modules() const { return state_->modules; }

// Hooks may add or remove modules (a driver handing a race over): walk a copy and skip modules
// removed meanwhile.
void Engine::forEachModule(const std::function<void(EngineModule*)>& call) {
  auto modules = state_->modules;
  for (EngineModule* m : modules)
    if (std::find(state_->modules.begin(), state_->modules.end(), m) != state_->modules.end())
      call(m);
}

Scene& Engine::activeScene() { return *state_->active; }
Scene& Engine::persistentScene() { return *state_->persistent; }

std::size_t Engine::componentCount() const {
  return static_cast<std::size_t>(std::count_if(state_->components.begin(),
                                                state_->components.end(),
                                                [](Component* c) { return c != nullptr; }));
}

void Engine::beginBatch() { ++state_->batchDepth; }

void Engine::endBatch() {
  if (state_->batchDepth == 0) return;
  if (--state_->batchDepth > 0) return;
  auto batch = std::move(state_->batch);
  state_->batch.clear();
  for (Component* c : batch) {
    if (c->destroyed_ || c->awoken_) continue;
    if (c->gameObject().activeInHierarchy()) componentActivated(c);
  }
}

void Engine::registerComponent(Component* component) {
  component->serial_ = state_->nextSerial++;
  state_->components.push_back(component);
  if (state_->batchDepth > 0) {
    state_->batch.push_back(component);
    return;
  }
  if (component->gameObject().activeInHierarchy()) componentActivated(component);
}

// Runs awake (first time) and onEnable for a component whose object is active in the hierarchy.
void Engine::componentActivated(Component* c) {
  if (c->destroyed_) return;
  if (!c->awoken_) {
    if (state_->batchDepth > 0) return;  // endBatch will come back
    c->awoken_ = true;
    c->awake();
    if (c->destroyed_ || !c->gameObject().activeInHierarchy()) return;
    state_->pendingStart.push_back(c);
    state_->startsDue = true;
  }
  if (c->enabled_ && !c->enableCalled_) {
    c->enableCalled_ = true;
    c->onEnable();
  }
}

void Engine::refreshLive(Component* c) {
  if (!c->started_) state_->startsDue = true;
  const GameObject* o = c->owner_;
  const bool live =
      c->started_ && c->enabled_ && !c->destroyed_ && o && !o->destroyed_ && o->activeInHierarchy_;
  if (live == c->live_) return;
  c->live_ = live;
  for (PassList* pass : state_->passes) {
    if (!(c->hooks_ & pass->hook)) continue;
    if (!live)
      pass->stale = true;
    else if (!(c->listed_ & pass->hook))
      pass->insert(c);
  }
}

void Engine::scheduleDestroy(GameObject* object) { state_->destroyObjects.push_back(object); }
void Engine::scheduleDestroy(Component* component) {
  state_->destroyComponents.push_back(component);
}
void Engine::requestSceneLoad(std::string name) { state_->pendingScene = std::move(name); }

void Engine::loadSceneNow(std::string name) {
  state_->pendingScene = std::move(name);
  loadPendingScene();
}

// ---- the frame ----

void Engine::setFrameSource(std::function<double()> source) {
  state_->frameSource = std::move(source);
}

double Engine::frameSeconds() const { return state_->frameSeconds; }

Engine::ClockState Engine::clockState() const {
  const auto& c = clocks();
  return {c.time, c.fixedTime, c.unscaledTime, c.timeScale, c.frameCount};
}

void Engine::restoreClockState(const ClockState& s) {
  auto& c = clocks();
  c.time = s.time;
  c.fixedTime = s.fixedTime;
  c.unscaledTime = s.unscaledTime;
  c.timeScale = s.timeScale > 0 ? s.timeScale : 0;
  c.frameCount = s.frameCount;
  c.deltaTime = 0;
  c.unscaledDelta = 0;
}

void Engine::advanceClock() {
  auto& c = clocks();
  double dt = kVirtualFrameSeconds;
  if (state_->frameSource) {
    dt = state_->frameSource();
    if (!(dt >= 0)) dt = 0;  // also NaN
  } else if (clock_ == Clock::Real) {
    using Ticks = std::chrono::duration<long long, std::ratio<1, 10000>>;
    const auto now = std::chrono::steady_clock::now();
    if (!state_->clockStarted) {
      state_->lastFrame = now;
    } else {
      // Whole ticks only; the part of a tick left over belongs to the next frame.
      const auto ticks = std::chrono::duration_cast<Ticks>(now - state_->lastFrame);
      state_->lastFrame += std::chrono::duration_cast<std::chrono::steady_clock::duration>(ticks);
      dt = static_cast<double>(std::min<long long>(ticks.count(), 2500)) * kRealTickSeconds;
    }
  }
  state_->clockStarted = true;
  dt = std::min(dt, kMaxFrameSeconds);
  state_->frameSeconds = dt;
  c.unscaledDelta = static_cast<float>(dt);
  c.unscaledTime += dt;
  c.deltaTime = static_cast<float>(dt * Time::timeScale());
  c.time += dt * Time::timeScale();
}

void Engine::runStarts() {
  auto& pending = state_->pendingStart;
  if (pending.empty() || !state_->startsDue) return;
  state_->startsDue = false;
  // start() may create components that also need a start this frame: loop until stable.
  for (std::size_t guard = 0; guard < 8 && !pending.empty(); ++guard) {
    std::vector<Component*> ready, later;
    for (Component* c : pending) {
      if (c->destroyed_ || c->started_) continue;
      (c->isActiveAndEnabled() ? ready : later).push_back(c);
    }
    pending = std::move(later);
    if (ready.empty()) break;
    for (Component* c : ready) {
      if (c->destroyed_ || c->started_ || !c->isActiveAndEnabled()) {
        if (!c->destroyed_ && !c->started_) pending.push_back(c);
        continue;
      }
      c->started_ = true;
      refreshLive(c);
      c->start();
    }
  }
}

void Engine::runPass(PassList& pass, void (Component::*hook)()) {
  pass.compact();
  pass.running = true;
  for (pass.cursor = 0; pass.cursor < pass.items.size(); ++pass.cursor) {
    Component* c = pass.items[pass.cursor];
    if (c->live_) (c->*hook)();
  }
  pass.running = false;
  pass.compact();
}

void Engine::runGuiPass() {
  PassList& pass = state_->gui;
  pass.compact();
  pass.running = true;
  for (pass.cursor = 0; pass.cursor < pass.items.size(); ++pass.cursor) {
    Component* c = pass.items[pass.cursor];
    if (!c->live_) continue;
    for (EngineModule* m : state_->modules) m->onComponentGui();
    c->onGui();
  }
  pass.running = false;
  pass.compact();
}

void Engine::runPhysicsSteps() {
  auto& c = clocks();
  constexpr int kMaxStepsPerFrame = 8;
  int steps = 0;
  while (c.fixedTime + Time::kFixedDeltaTime <= c.time + 1e-7) {
    if (steps == kMaxStepsPerFrame) {
      c.fixedTime = c.time;  // drop the debt rather than spiral
      break;
    }
    c.fixedTime += Time::kFixedDeltaTime;
    c.inFixedStep = true;
    runStarts();
    runPass(state_->fixedUpdate, &Component::fixedUpdate);
    forEachModule([&](EngineModule* m) { m->onPhysicsStep(Time::kFixedDeltaTime); });
    c.inFixedStep = false;
    ++steps;
  }
}

namespace {
bool ownerAlive(const std::weak_ptr<char>& life, Component* owner) {
  return !life.expired() && !owner->isDestroyed();
}
}  // namespace

void Engine::runFrame() {
  auto& c = clocks();
  advanceClock();
  forEachModule([&](EngineModule* m) { m->onEvents(); });
  forEachModule([&](EngineModule* m) { m->onInput(); });
  runStarts();
  runPhysicsSteps();
  runStarts();
  runPass(state_->update, &Component::update);

  // Scheduled calls that are due, in due order; calls added meanwhile wait for the next frame.
  {
    std::vector<InvokeId> due;
    std::vector<std::pair<double, InvokeId>> order;
    for (auto& inv : state_->invokes)
      if (inv.due <= c.time + 1e-9) order.push_back({inv.due, inv.id});
    std::sort(order.begin(), order.end());
    for (auto& [when, id] : order) {
      auto it = std::find_if(state_->invokes.begin(), state_->invokes.end(),
                             [id = id](const Invoke& i) { return i.id == id; });
      if (it == state_->invokes.end()) continue;
      if (!ownerAlive(it->ownerLife, it->owner)) {
        state_->invokes.erase(it);
        continue;
      }
      auto fn = it->fn;
      if (it->interval < 0) {
        state_->invokes.erase(it);
      } else {
        it->due += std::max(it->interval, 1e-6f);
        if (it->due <= c.time) it->due = c.time + std::max(it->interval, 1e-6f);
      }
      fn();
    }
  }
  // Sequences that are due.
  {
    auto running = state_->coroutines;  // copy: resuming may start or stop sequences
    for (auto& rc : running) {
      auto it = std::find_if(state_->coroutines.begin(), state_->coroutines.end(),
                             [&](const RunningCoroutine& r) { return r.handle == rc.handle; });
      if (it == state_->coroutines.end()) continue;
      auto& p = rc.handle.promise();
      bool frameReady = p.wakeFrame < 0 || c.frameCount >= p.wakeFrame;
      if (p.wakeTime > c.time + 1e-9 || !frameReady) continue;
      if (!ownerAlive(rc.ownerLife, rc.owner)) continue;
      currentPromise = &p;
      rc.handle.resume();
      currentPromise = nullptr;
      if (rc.handle.done()) {
        auto again = std::find_if(state_->coroutines.begin(), state_->coroutines.end(),
                                  [&](const RunningCoroutine& r) { return r.handle == rc.handle; });
        if (again != state_->coroutines.end()) state_->coroutines.erase(again);
        rc.handle.destroy();
      }
    }
  }

  runPass(state_->lateUpdate, &Component::lateUpdate);
  forEachModule([&](EngineModule* m) { m->onRender(); });
  forEachModule([&](EngineModule* m) { m->onGuiBegin(); });
  runGuiPass();
  forEachModule([&](EngineModule* m) { m->onGui(); });
  forEachModule([&](EngineModule* m) { m->onPresent(); });
  endOfFrame();
  ++c.frameCount;
}

void Engine::runFrames(int count) {
  for (int i = 0; i < count; ++i) runFrame();
}

long Engine::runUntil(const std::function<bool()>& done, long maxFrames) {
  long frames = 0;
  while (frames < maxFrames && !quitRequested_ && !done()) {
    runFrame();
    ++frames;
  }
  return frames;
}

void Engine::destroyNow(GameObject* root) {
  // Moments run parent first, then descendants; memory and references go only after all of the
  // tree has had its moments, so onDestroy may still look at its children.
  std::vector<GameObject*> tree = root->hierarchy();
  root->scene().componentsChanged();
  for (GameObject* o : tree) {
    for (auto& comp : o->components_) {
      Component* cp = comp.get();
      if (cp->enableCalled_) {
        cp->enableCalled_ = false;
        cp->onDisable();
      }
      if (cp->awoken_) cp->onDestroy();
      cp->destroyed_ = true;
      refreshLive(cp);
    }
  }
  // The engine's component list drops them in forgetDestroyed, in one pass for every tree.
  for (GameObject* o : tree) {
    for (auto& comp : o->components_) comp->expireReferences();
    o->destroyed_ = true;
    o->dead_ = true;
    o->expireReferences();
  }
  root->transform().detachFromParent();
}

void Engine::processDestroys() {
  if (state_->destroyComponents.empty() && state_->destroyObjects.empty()) return;
  // Components destroyed on their own: their moments now, their memory at the end.
  auto comps = std::move(state_->destroyComponents);
  state_->destroyComponents.clear();
  std::vector<Component*> freeLater;
  for (Component* cp : comps) {
    GameObject* o = cp->owner_;
    if (!o || o->isDestroyed()) continue;  // goes with its object below
    if (cp->enableCalled_) {
      cp->enableCalled_ = false;
      cp->onDisable();
    }
    if (cp->awoken_) cp->onDestroy();
    std::replace(state_->components.begin(), state_->components.end(), cp,
                 static_cast<Component*>(nullptr));
    cp->expireReferences();
    freeLater.push_back(cp);
  }
  auto objects = std::move(state_->destroyObjects);
  state_->destroyObjects.clear();
  // An object may already be gone with a destroyed ancestor (compare pointers only).
  std::unordered_set<const GameObject*> owned;
  if (!objects.empty())
    for (Scene* s : {state_->active.get(), state_->persistent.get()})
      for (auto& o : s->objects()) owned.insert(o.get());
  for (GameObject* o : objects)
    if (owned.contains(o) && !o->dead_) destroyNow(o);
  forgetDestroyed();
  // Nothing refers to them any more: free.
  for (Component* cp : freeLater)
    std::erase_if(cp->owner_->components_, [cp](auto& p) { return p.get() == cp; });
  state_->active->removeDestroyed();
  state_->persistent->removeDestroyed();
}

void Engine::forgetDestroyed() {
  for (PassList* pass : state_->passes) pass->compact();
  std::erase_if(state_->pendingStart, [](Component* c) { return c->isDestroyed(); });
  std::erase_if(state_->components, [](Component* c) { return !c || c->isDestroyed(); });
  std::erase_if(state_->batch, [](Component* c) { return c->isDestroyed(); });
  dropDeadSchedules();
}

void Engine::endOfFrame() {
  processDestroys();
  if (!state_->pendingScene.empty()) loadPendingScene();
}

void Engine::dropDeadSchedules() {
  std::erase_if(state_->invokes, [](const Invoke& i) { return i.ownerLife.expired(); });
  std::erase_if(state_->coroutines, [](const RunningCoroutine& r) {
    if (!r.ownerLife.expired()) return false;
    r.handle.destroy();
    return true;
  });
}

void Engine::loadPendingScene() {
  std::string name = std::move(state_->pendingScene);
  state_->pendingScene.clear();
  processDestroys();
  // Every root of the old scene, including ones marked for destruction but not yet swept.
  std::vector<GameObject*> roots;
  for (auto& o : state_->active->objects())
    if (!o->transform().parent() && !o->dead_) roots.push_back(o.get());
  for (GameObject* root : roots) destroyNow(root);
  forgetDestroyed();
  forEachModule([&](EngineModule* m) { m->onSceneUnloaded(); });
  state_->active = std::make_unique<Scene>(name);  // frees the old scene's objects
  SceneLoader::loadScene(name, *state_->active);
  forEachModule([&](EngineModule* m) { m->onSceneLoaded(); });
}

void Engine::reset() {
  for (Scene* s : {state_->active.get(), state_->persistent.get()}) {
    std::vector<GameObject*> roots;
    for (auto& o : s->objects())
      if (!o->transform().parent() && !o->dead_) roots.push_back(o.get());
    for (GameObject* root : roots) destroyNow(root);
  }
  for (auto& rc : state_->coroutines) rc.handle.destroy();
  state_->coroutines.clear();
  auto modules = state_->modules;
  state_ = std::make_unique<State>();
  state_->modules = modules;
  clocks() = Clocks{};
  quitRequested_ = false;
  for (EngineModule* m : modules) m->onSceneUnloaded();
}

// ---- scheduling, called through Component ----

InvokeId Component::invoke(std::function<void()> fn, float delay) {
  auto& st = *Engine::instance().state_;
  InvokeId id = st.nextInvoke++;
  st.invokes.push_back(
      {id, this, lifeToken(), clocks().time + std::max(0.0f, delay), -1.0f, std::move(fn)});
  return id;
}

InvokeId Component::invokeRepeating(std::function<void()> fn, float delay, float interval) {
  auto& st = *Engine::instance().state_;
  InvokeId id = st.nextInvoke++;
  st.invokes.push_back({id, this, lifeToken(), clocks().time + std::max(0.0f, delay),
                        std::max(0.0f, interval), std::move(fn)});
  return id;
}

void Component::cancelInvoke(InvokeId id) {
  std::erase_if(Engine::instance().state_->invokes,
                [id = id](const Invoke& i) { return i.id == id; });
}

void Component::cancelInvokes() {
  std::erase_if(Engine::instance().state_->invokes,
                [this](const Invoke& i) { return i.owner == this; });
}

void Component::startCoroutine(Coroutine coroutine) {
  auto handle = coroutine.release();
  if (!handle) return;
  auto& st = *Engine::instance().state_;
  // Run synchronously until the first wait.
  auto* previous = currentPromise;
  currentPromise = &handle.promise();
  handle.resume();
  currentPromise = previous;
  if (handle.done()) {
    handle.destroy();
    return;
  }
  st.coroutines.push_back({this, lifeToken(), handle});
}

void Component::stopCoroutines() {
  auto& list = Engine::instance().state_->coroutines;
  for (auto it = list.begin(); it != list.end();) {
    if (it->owner == this) {
      // A sequence may stop its own owner's sequences while running; never destroy the frame
      // that is executing.
      if (currentPromise == &it->handle.promise()) {
        ++it;
        continue;
      }
      it->handle.destroy();
      it = list.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine
