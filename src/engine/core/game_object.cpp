/*
 * Runs the life of scene objects: creation, look-ups, activity, messages and destruction. An
 * activity change goes in two passes: the cached flags of the subtree are brought up to date
 * first, then the components' enable and disable moments run, so those moments see a consistent
 * tree. Destruction here only sets marks and queues the object or component with the Engine, which
 * finishes the work later. Loops that call into components walk a copied list, because such a call
 * may add components.
 */
#include "engine/core/game_object.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/scene.hpp"
#include "engine/platform/log.hpp"

namespace engine {

GameObject::GameObject(Scene& scene, std::string name)
    : scene_(&scene), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

GameObject* GameObject::create(std::string name) {
  return Engine::instance().activeScene().createObject(std::move(name));
}

void GameObject::destroy(GameObject* object) {
  if (!object || object->destroyed_) return;
  object->markDestroyed();
}

void GameObject::destroy(Component* component) {
  if (!component || component->destroyed_) return;
  // Set before refreshLive(), which re-reads this mark to take the component out of the passes.
  component->destroyed_ = true;
  component->gameObject().scene().componentsChanged();
  Engine& engine = Engine::instance();
  engine.refreshLive(component);
  engine.scheduleDestroy(component);
}

void GameObject::markDestroyed() {
  // Stop taking part at once; the moments run at the end of the frame.
  Engine& engine = Engine::instance();
  // Only the top object is queued; its descendants are marked below but not queued one by one.
  engine.scheduleDestroy(this);
  scene_->componentsChanged();
  for (GameObject* o : hierarchy()) {
    o->destroyed_ = true;
    for (auto& c : o->components_) engine.refreshLive(c.get());
  }
}

// Uses its own stack instead of recursion: a root with children A and B, where A has a child A1,
// gives root, A, A1, B. Inactive and destroyed objects are included.
std::vector<GameObject*> GameObject::hierarchy() {
  std::vector<GameObject*> tree;
  std::vector<Transform*> stack{&transform_};
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    tree.push_back(&t->gameObject());
    // Reversed, so that siblings come out in child order.
    for (auto it = t->children().rbegin(); it != t->children().rend(); ++it) stack.push_back(*it);
  }
  return tree;
}

namespace {
template <class Pred>
GameObject* findFirst(Pred pred) {
  for (Scene* s : {&Engine::instance().activeScene(), &Engine::instance().persistentScene()})
    for (auto& o : s->objects())
      if (!o->isDestroyed() && o->activeInHierarchy() && pred(*o)) return o.get();
  return nullptr;
}
}  // namespace

GameObject* GameObject::find(std::string_view name) {
  auto slash = name.find('/');
  if (slash == std::string_view::npos)
    return findFirst([&](const GameObject& o) { return o.name() == name; });
  // A path: the first active object named like the first part, then children by name.
  std::string_view first = name.substr(0, slash);
  // For "A/B/C", each active A is tried, active scene first: rest goes from "B/C" to "C" to empty
  // as the search steps down. If the steps fail under one A, the next A gets its turn.
  for (Scene* s : {&Engine::instance().activeScene(), &Engine::instance().persistentScene()})
    for (auto& o : s->objects()) {
      if (o->isDestroyed() || !o->activeInHierarchy() || o->name() != first) continue;
      Transform* at = &o->transform();
      std::string_view rest = name.substr(slash + 1);
      while (at && !rest.empty()) {
        auto next = rest.find('/');
        at = at->find(rest.substr(0, next));
        rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
      }
      if (at && at->gameObject().activeInHierarchy()) return &at->gameObject();
    }
  return nullptr;
}

GameObject* GameObject::findWithTag(std::string_view tag) {
  return findFirst([&](const GameObject& o) { return o.tag() == tag; });
}

std::vector<GameObject*> GameObject::findGameObjectsWithTag(std::string_view tag) {
  std::vector<GameObject*> out;
  for (Scene* s : {&Engine::instance().activeScene(), &Engine::instance().persistentScene()})
    for (auto& o : s->objects())
      if (!o->isDestroyed() && o->activeInHierarchy() && o->tag() == tag) out.push_back(o.get());
  return out;
}

void GameObject::refreshActiveInHierarchy() {
  const Transform* parent = transform_.parent();
  // Reads the parent's cached value, so a parent must be refreshed before its children, as the
  // recursion below does.
  const bool now = activeSelf_ && (!parent || parent->gameObject().activeInHierarchy_);
  if (now == activeInHierarchy_) return;  // nothing below changes either
  activeInHierarchy_ = now;
  Engine& engine = Engine::instance();
  for (auto& c : components_) engine.refreshLive(c.get());
  for (Transform* child : transform_.children()) child->gameObject().refreshActiveInHierarchy();
}

void GameObject::setActive(bool active) {
  if (active == activeSelf_) return;
  // Taken before the refresh overwrites the cached value. Under an inactive parent it is false
  // before and after, so only the object's own flag changes and no moments run.
  bool wasActive = activeInHierarchy_;
  activeSelf_ = active;
  refreshActiveInHierarchy();
  onHierarchyActivityMaybeChanged(wasActive);
}

void GameObject::onHierarchyActivityMaybeChanged(bool wasActive) {
  bool now = activeInHierarchy();
  if (now != wasActive) propagateActivity(now);
}

void GameObject::propagateActivity(bool nowActive) {
  if (destroyed_) return;
  Engine& engine = Engine::instance();
  // Copy: moments may add components.
  std::vector<Component*> comps;
  for (auto& c : components_) comps.push_back(c.get());
  for (Component* c : comps) {
    // A moment of an earlier component may have destroyed this one.
    if (c->destroyed_) continue;
    if (nowActive) {
      engine.componentActivated(c);
    } else {
      // Only a component whose flag is set gets onDisable(). The flag is cleared before the call,
      // so a nested pass started from onDisable() does not find it still set.
      if (c->enableCalled_) {
        c->enableCalled_ = false;
        c->onDisable();
      }
      c->stopCoroutines();
    }
  }
  // Children whose own flag is set follow the parent.
  std::vector<Transform*> children = transform_.children();
  for (Transform* child : children) {
    GameObject& o = child->gameObject();
    // A child switched off by its own flag was inactive before and stays so, and its whole subtree
    // is skipped with it.
    if (o.activeSelf_) o.propagateActivity(nowActive);
  }
}

void GameObject::attach(std::unique_ptr<Component> component, std::uint8_t hooks) {
  Component* c = component.get();
  c->owner_ = this;
  c->hooks_ = hooks;
  components_.push_back(std::move(component));
  scene_->componentsChanged();
  // The object still owns the component, so addComponent() can return a reference to it, but it is
  // never registered with the Engine.
  if (destroyed_) {
    c->destroyed_ = true;
    return;
  }
  // Comes last, because registering may awaken the component, which needs its owner and hooks set
  // by then.
  Engine::instance().registerComponent(c);
}

bool GameObject::sendMessage(std::string_view name) {
  bool handled = false;
  std::vector<Component*> comps;
  for (auto& c : components_) comps.push_back(c.get());
  for (Component* c : comps)
    if (!c->destroyed_ && c->onMessage(name)) handled = true;
  if (!handled)
    log::error("SendMessage " + std::string(name) + " has no receiver on \"" + name_ + "\"!");
  return handled;
}

void GameObject::sendTriggerEnter(const TriggerEnter& event) {
  if (destroyed_) return;
  std::vector<Component*> comps;
  for (auto& c : components_) comps.push_back(c.get());
  // Components not yet awoken, such as those made in a batch that is still open, get no event.
  for (Component* c : comps)
    if (!c->destroyed_ && c->awoken_) c->onTriggerEnter(event);
}

void GameObject::dontDestroyOnLoad() {
  if (persistent_) return;
  Transform& root = transform_.root();
  GameObject& r = root.gameObject();
  if (&r != this) {
    log::warning("dontDestroyOnLoad only works for root objects; keeping the root of \"" + name_ +
                 "\"");
  }
  Scene& persistentScene = Engine::instance().persistentScene();
  if (r.scene_ != &persistentScene) r.scene_->moveTree(&r, persistentScene);
  // The mark goes on the whole tree, so a later call on one of these objects returns at once.
  for (GameObject* o : r.hierarchy()) o->persistent_ = true;
}

}  // namespace engine
