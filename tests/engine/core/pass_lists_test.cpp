// The frame's passes reach exactly the components that take part when their turn comes, with
// activity cached on the objects and only the components that override a moment listed for it.
#include <random>
#include <string>
#include <vector>

#include "engine/core/game_object.hpp"
#include "support/engine_fixture.hpp"

using namespace engine;

namespace {

std::vector<std::string> log;

struct Named : Component {
  explicit Named(std::string n) : name(std::move(n)) {}
  std::string name;
  std::function<void()> onUpdate;
  int updates = 0;
  void update() override {
    ++updates;
    log.push_back(name);
    if (onUpdate) onUpdate();
  }
  void onEnable() override { log.push_back(name + ":enable"); }
  void onDisable() override { log.push_back(name + ":disable"); }
};

class PassListsTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    log.clear();
  }
  static Named& make(const std::string& name, GameObject* parent = nullptr) {
    GameObject* o = GameObject::create(name);
    if (parent) o->transform().setParent(&parent->transform());
    return o->addComponent<Named>(name);
  }
  // Started, then the log cleared.
  static void settle() {
    frames(1);
    log.clear();
  }
};

// What one change made from inside the first component's update does to the other components
// of the same pass: a component later in creation order feels it in this pass, an earlier one
// only from the next frame on.
TEST_F(PassListsTest, ChangesDuringAPassReachLaterComponentsAtOnce) {
  // Four started components in creation order: early, acting, later, and held (on the object
  // holder). `before` sets the state after their start, `change` runs inside acting's update.
  struct World {
    Named *early, *acting, *later, *held;
    GameObject* holder;
  };
  struct Case {
    const char* what;
    std::function<void(World&)> before, change;
    std::vector<std::string> thisFrame, nextFrame;
  };
  const std::vector<Case> cases = {
      {"enable a later component",
       [](World& w) { w.later->setEnabled(false); },
       [](World& w) { w.later->setEnabled(true); },
       {"early", "acting", "later:enable", "later", "held"},
       {"early", "acting", "later", "held"}},
      {"enable an earlier component",
       [](World& w) { w.early->setEnabled(false); },
       [](World& w) { w.early->setEnabled(true); },
       {"acting", "early:enable", "later", "held"},
       {"early", "acting", "later", "held"}},
      {"disable a later component",
       [](World&) {},
       [](World& w) { w.later->setEnabled(false); },
       {"early", "acting", "later:disable", "held"},
       {"early", "acting", "held"}},
      {"activate the parent of a later component",
       [](World& w) { w.holder->setActive(false); },
       [](World& w) { w.holder->setActive(true); },
       {"early", "acting", "held:enable", "later", "held"},
       {"early", "acting", "later", "held"}},
      {"deactivate the parent of a later component",
       [](World&) {},
       [](World& w) { w.holder->setActive(false); },
       {"early", "acting", "held:disable", "later"},
       {"early", "acting", "later"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Engine::instance().reset();
    World w;
    w.early = &make("early");
    w.acting = &make("acting");
    w.later = &make("later");
    w.holder = GameObject::create("holder");
    w.held = &make("held", w.holder);
    settle();
    c.before(w);
    log.clear();
    bool once = true;
    w.acting->onUpdate = [&] {
      if (once) c.change(w);
      once = false;
    };
    frames(1);
    EXPECT_EQ(log, c.thisFrame);
    log.clear();
    frames(1);
    EXPECT_EQ(log, c.nextFrame);
  }
}

TEST_F(PassListsTest, ReparentingCarriesActivityToTheWholeSubtree) {
  GameObject* off = GameObject::create("off");
  off->setActive(false);
  Named& car = make("car");
  Named& wheel = make("wheel", &car.gameObject());
  Named& hub = make("hub", &wheel.gameObject());
  settle();

  car.transform().setParent(&off->transform());
  EXPECT_FALSE(hub.gameObject().activeInHierarchy());
  EXPECT_TRUE(hub.gameObject().activeSelf());
  EXPECT_EQ(log, (std::vector<std::string>{"car:disable", "wheel:disable", "hub:disable"}));
  log.clear();
  frames(2);
  EXPECT_TRUE(log.empty());

  // An object switched off itself stays off under an active parent; its children with it.
  wheel.gameObject().setActive(false);
  car.transform().setParent(nullptr);
  EXPECT_TRUE(car.gameObject().activeInHierarchy());
  EXPECT_FALSE(hub.gameObject().activeInHierarchy());
  log.clear();
  frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"car"}));
  wheel.gameObject().setActive(true);
  log.clear();
  frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"car", "wheel", "hub"}));
}

TEST_F(PassListsTest, AComponentDestroyedByAnEarlierOneIsSkipped) {
  Named& first = make("first");
  Named& second = make("second");
  Named& third = make("third");
  settle();
  first.onUpdate = [&] {
    GameObject::destroy(&second.gameObject());
    first.onUpdate = nullptr;
  };
  frames(1);
  // Its moments come with the deferred destruction at the end of the frame.
  EXPECT_EQ(log, (std::vector<std::string>{"first", "third", "second:disable"}));
  log.clear();
  frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "third"}));
  (void)third;
}

// A pass reaches a moment overridden anywhere between Component and the created type, also a
// private one; a type that overrides nothing still has its other moments.
TEST_F(PassListsTest, EveryOverrideOfAMomentIsCalled) {
  struct Base : Component {
    int updates = 0, fixed = 0;
    void update() override { ++updates; }

   private:
    void fixedUpdate() override { ++fixed; }
  };
  struct Derived : Base {};
  struct Quiet : Component {
    int starts = 0;
    void start() override { ++starts; }
  };
  static_assert(componentHooks<Derived>() == (kHookUpdate | kHookFixedUpdate));
  static_assert(componentHooks<Quiet>() == 0);
  auto& d = GameObject::create("d")->addComponent<Derived>();
  auto& q = GameObject::create("q")->addComponent<Quiet>();
  frames(47);
  EXPECT_EQ(d.updates, 47);
  EXPECT_EQ(d.fixed, 50);
  EXPECT_EQ(q.starts, 1);
}

// Random changes of flags, parents and enabled states between frames: the cached activity always
// equals the walk up the parents, and a frame updates exactly the components that are active and
// enabled.
TEST_F(PassListsTest, CachedActivityFollowsRandomChanges) {
  std::mt19937 rng(17);
  std::vector<Named*> comps;
  std::vector<GameObject*> objects;
  for (int i = 0; i < 24; ++i) {
    Named& c = make("n" + std::to_string(i));
    comps.push_back(&c);
    objects.push_back(&c.gameObject());
  }
  auto walk = [](const GameObject* o) {
    for (const Transform* t = &o->transform(); t; t = t->parent())
      if (!t->gameObject().activeSelf()) return false;
    return true;
  };
  auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
  };
  frames(1);
  for (int step = 0; step < 400; ++step) {
    GameObject* o = objects[pick(objects.size())];
    switch (pick(3)) {
      case 0: o->setActive(!o->activeSelf()); break;
      case 1: {
        GameObject* p = objects[pick(objects.size())];
        if (pick(4) == 0)
          o->transform().setParent(nullptr);
        else if (!p->transform().isChildOf(o->transform()))
          o->transform().setParent(&p->transform());
        break;
      }
      default: {
        Named* c = comps[pick(comps.size())];
        c->setEnabled(!c->enabled());
      }
    }
    for (GameObject* each : objects) ASSERT_EQ(each->activeInHierarchy(), walk(each)) << step;
    std::vector<int> before;
    for (Named* c : comps) before.push_back(c->updates);
    frames(1);
    for (std::size_t i = 0; i < comps.size(); ++i) {
      const bool takesPart = comps[i]->enabled() && walk(objects[i]);
      ASSERT_EQ(comps[i]->updates - before[i], takesPart ? 1 : 0) << "step " << step << " " << i;
    }
  }
}

}  // namespace
