/*
 * Checks when components receive their moments, and how activation, destruction, look-ups, scene
 * loads and scene services act on them. Probe components append "label:moment" strings to one
 * shared event list; the tests build objects, run frames and then compare the whole list or count
 * entries in it. The fixture empties the list before each test, and a test clears it again when
 * only later moments matter. Destruction and scene loads are checked around frame boundaries,
 * because an object marked for destruction lives on until the frame ends.
 */
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"
#include "engine/platform/log.hpp"
#include "support/engine_fixture.hpp"

using namespace engine;

namespace {

// Kept outside the components so that a moment recorded during destruction can still be read after
// the probe itself is gone.
std::vector<std::string> events;

// Records every moment it receives, tagged with its label.
class Probe : public Component {
 public:
  explicit Probe(std::string label = "p") : label_(std::move(label)) {}
  void awake() override { record("awake"); }
  void onEnable() override { record("enable"); }
  void onDisable() override { record("disable"); }
  void start() override { record("start"); }
  void update() override { record("update"); }
  void fixedUpdate() override { record("fixed"); }
  void lateUpdate() override { record("late"); }
  void onGui() override { record("gui"); }
  void onDestroy() override { record("destroy"); }
  // Records the name before answering, so a declined message leaves an entry too. Only "Ping"
  // counts as handled, which lets one probe serve both outcomes of sendMessage.
  bool onMessage(std::string_view name) override {
    record("msg:" + std::string(name));
    return name == "Ping";
  }

 private:
  void record(const std::string& what) { events.push_back(label_ + ":" + what); }
  std::string label_;
};

class LifecycleTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    // The base set-up goes first: whatever probes record while it runs is then dropped by the
    // clear.
    EngineTest::SetUp();
    events.clear();
  }
  // Matches whole entries, label included: "p:start" does not count "w:start". Gives 0 when there
  // is none.
  static int count(const std::string& e) {
    return static_cast<int>(std::count(events.begin(), events.end(), e));
  }
};

// awake and enable arrive inside addComponent, before any frame runs; start waits for the frame
// and comes ahead of its first physics step.
TEST_F(LifecycleTest, FirstFrameRunsMomentsInOrder) {
  GameObject::create("a")->addComponent<Probe>();
  EXPECT_EQ(events, (std::vector<std::string>{"p:awake", "p:enable"}));
  events.clear();
  frames(1);  // 1/47 s: one physics step is owed
  EXPECT_EQ(events,
            (std::vector<std::string>{"p:start", "p:fixed", "p:update", "p:late", "p:gui"}));
}

TEST_F(LifecycleTest, InactiveObjectDefersAwakeUntilFirstActivation) {
  GameObject* o = GameObject::create("a");
  o->setActive(false);
  o->addComponent<Probe>();
  frames(2);
  EXPECT_TRUE(events.empty());
  o->setActive(true);
  EXPECT_EQ(events, (std::vector<std::string>{"p:awake", "p:enable"}));
  // A second off and on cycle: enable reaches 2, once for each activation, while awake stays at 1
  // because it comes once in a component's life.
  o->setActive(false);
  o->setActive(true);
  EXPECT_EQ(count("p:awake"), 1);
  EXPECT_EQ(count("p:disable"), 1);
  EXPECT_EQ(count("p:enable"), 2);
}

TEST_F(LifecycleTest, DisabledComponentGetsNoFrameWorkAndStartsWhenEnabled) {
  auto& p = GameObject::create("a")->addComponent<Probe>();
  // Switched off before any frame has run, so start is still owed. It must be held back, not lost,
  // and come in the first frame after enabling.
  p.setEnabled(false);
  frames(3);
  EXPECT_EQ(count("p:update"), 0);
  EXPECT_EQ(count("p:start"), 0);
  p.setEnabled(true);
  frames(1);
  EXPECT_EQ(count("p:start"), 1);
  EXPECT_EQ(count("p:update"), 1);
}

TEST_F(LifecycleTest, ParentDeactivationReachesChildren) {
  GameObject* parent = GameObject::create("parent");
  GameObject* child = GameObject::create("child");
  child->transform().setParent(&parent->transform());
  child->addComponent<Probe>("c");
  events.clear();
  // Only the parent's own flag changes. The child keeps activeSelf true, which is why switching
  // the parent back on is enough to bring it back.
  parent->setActive(false);
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  EXPECT_EQ(events, (std::vector<std::string>{"c:disable"}));
  EXPECT_EQ(GameObject::find("child"), nullptr);  // look-ups see active objects only
  parent->setActive(true);
  EXPECT_EQ(GameObject::find("child"), child);
}

TEST_F(LifecycleTest, DestroyIsDeferredAndSafeDuringAPass) {
  // A component that destroys another object and creates a new one during update.
  struct Spawner : Component {
    GameObject* victim = nullptr;
    int created = 0;
    void update() override {
      if (victim) {
        GameObject::destroy(victim);
        // Cleared at once so that the second frame neither destroys the same object again nor
        // spawns another probe.
        victim = nullptr;
        GameObject::create("spawned")->addComponent<Probe>("s");
        ++created;
      }
    }
  };
  GameObject* victim = GameObject::create("victim");
  victim->addComponent<Probe>("v");
  // The raw pointer can't be used once the object is freed; the Ref can still be asked and then
  // reads as empty.
  Ref<GameObject> victimRef(victim);
  GameObject::create("spawner")->addComponent<Spawner>().victim = victim;
  frames(1);
  EXPECT_FALSE(victimRef);  // gone at the end of the frame
  EXPECT_EQ(count("v:destroy"), 1);
  EXPECT_EQ(count("s:update"), 0);  // new components start in the next frame
  frames(1);
  EXPECT_EQ(count("s:start"), 1);
  EXPECT_EQ(count("s:update"), 1);
}

TEST_F(LifecycleTest, MessagesByNameAndMissingReceiver) {
  GameObject* o = GameObject::create("a");
  o->addComponent<Probe>();
  EXPECT_TRUE(o->sendMessage("Ping"));
  engine::LogCapture log;
  // The object has a probe, but it answers false to this name, and that counts as having no
  // receiver.
  EXPECT_FALSE(o->sendMessage("Nobody"));
  EXPECT_TRUE(log.contains("has no receiver"));
}

TEST_F(LifecycleTest, LookupsByNameTagAndComponentType) {
  GameObject* a = GameObject::create("car");
  a->setTag("Player");
  GameObject* wheel = GameObject::create("wheel");
  wheel->transform().setParent(&a->transform());
  auto& probe = a->addComponent<Probe>();
  EXPECT_EQ(GameObject::findWithTag("Player"), a);
  EXPECT_EQ(wheel->getComponentInParent<Probe>(), &probe);
  // The search starts at the object itself: the probe sits on the car, not on the wheel below it.
  EXPECT_EQ(a->getComponentInChildren<Probe>(), &probe);
  EXPECT_EQ(a->transform().find("wheel"), &wheel->transform());
  EXPECT_EQ(a->transform().child(0), &wheel->transform());
  // The car has one child, so index 1 is just past the end and gives null.
  EXPECT_EQ(a->transform().child(1), nullptr);
}

TEST_F(LifecycleTest, PersistentObjectsSurviveSceneLoads) {
  GameObject* keep = GameObject::create("services");
  keep->addComponent<Probe>("k");
  keep->dontDestroyOnLoad();
  GameObject::create("level")->addComponent<Probe>("l");
  frames(1);
  Ref<GameObject> keepRef(keep);
  engine::LogCapture log;  // the scene file does not exist: logged, empty scene
  // Loads at once, without waiting for a frame, so the checks below run straight after it. A
  // missing file still replaces the old scene, which ends "level".
  engine::Engine::instance().loadSceneNow("no-such-scene");
  EXPECT_TRUE(keepRef);
  EXPECT_EQ(count("l:destroy"), 1);
  EXPECT_EQ(count("k:destroy"), 0);
  EXPECT_EQ(GameObject::find("level"), nullptr);
  EXPECT_EQ(GameObject::find("services"), keep);
}

}  // namespace

namespace {
// Each part after the first names a child of the object found so far; one part without a match
// makes the whole look-up null.
TEST_F(LifecycleTest, FindFollowsPathsThroughChildren) {
  GameObject* page = GameObject::create("Page");
  GameObject* entry = GameObject::create("Entry");
  GameObject* title = GameObject::create("Title");
  entry->transform().setParent(&page->transform());
  title->transform().setParent(&entry->transform());
  EXPECT_EQ(GameObject::find("Page/Entry/Title"), title);
  EXPECT_EQ(GameObject::find("Page/Missing"), nullptr);
  // Title's own flag stays on, yet it can't be found: an inactive object in the middle of the path
  // hides what lies below it.
  entry->setActive(false);
  EXPECT_EQ(GameObject::find("Page/Entry/Title"), nullptr);
}
}  // namespace

namespace {
// Scene changes must never touch freed components (checked by the sanitizer build).
TEST_F(LifecycleTest, SceneLoadsAfterPendingStartsAndMarkedDestructionsAreSafe) {
  engine::LogCapture log;  // the scene files do not exist: empty scenes
  GameObject::create("waiting")->addComponent<Probe>("w");  // awake, start still pending
  engine::Engine::instance().loadSceneNow("nothing-here");
  // Gives a start left over from the old scene the chance to run, which would show as "w:start".
  frames(2);
  EXPECT_EQ(count("w:start"), 0);
  EXPECT_EQ(count("w:destroy"), 1);

  GameObject* marked = GameObject::create("marked");
  marked->addComponent<Probe>("m");
  auto& alone = GameObject::create("other")->addComponent<Probe>("o");
  frames(1);
  GameObject::destroy(marked);
  // Marks a single component, where the line above marks a whole object. Both are still waiting
  // when the load ends their scene, so each could be destroyed twice: the counts of 1 rule that
  // out.
  GameObject::destroy(&alone);
  engine::Engine::instance().loadSceneNow("nothing-here-either");
  frames(2);
  EXPECT_EQ(count("m:destroy"), 1);
  EXPECT_EQ(count("o:destroy"), 1);
}
}  // namespace

namespace {

// A plain struct with no engine base: a scene service is found by its type alone.
struct Tally {
  int value = 0;
};

// Counts its own end on the scene's tally.
class TallyOnDestroy : public Component {
 public:
  void onDestroy() override {
    if (Tally* t = gameObject().scene().service<Tally>()) ++t->value;
    endedWithTally = gameObject().scene().service<Tally>() != nullptr;
  }
  // Static because the component is gone by the time the test reads it. It keeps its value between
  // tests, so it must be set to false before use.
  static inline bool endedWithTally = false;
};

TEST_F(LifecycleTest, SceneServicesAreFoundByTypeReplacedAndOutliveTheSceneObjects) {
  Scene& scene = Engine::instance().activeScene();
  EXPECT_EQ(scene.service<Tally>(), nullptr);
  // The 4 marks the first tally: reading 0 after the second call proves a fresh object took its
  // place.
  scene.emplaceService<Tally>().value = 4;
  Tally& again = scene.emplaceService<Tally>();  // replaces the first
  EXPECT_EQ(again.value, 0);
  EXPECT_EQ(scene.service<Tally>(), &again);

  GameObject* o = GameObject::create("a");
  o->addComponent<TallyOnDestroy>();
  EXPECT_EQ(scene.findComponent<TallyOnDestroy>(), o->getComponent<TallyOnDestroy>());
  EXPECT_EQ(scene.findComponent<Probe>(), nullptr);

  // Cleared here so that true can only come from the reset below. The references to the scene and
  // its tally must not be used after that reset.
  TallyOnDestroy::endedWithTally = false;
  Engine::instance().reset();  // the scene goes: its objects end first, then its services
  EXPECT_TRUE(TallyOnDestroy::endedWithTally);
}

TEST_F(LifecycleTest, FoundComponentsFollowAddsDestroysAndMovesBetweenScenes) {
  // The scene remembers each answer, the empty one too: every change must reach it.
  Scene& scene = Engine::instance().activeScene();
  // Asked before any probe exists, so that an empty answer is remembered and the add below has to
  // replace it.
  EXPECT_EQ(scene.findComponent<Probe>(), nullptr);
  GameObject* a = GameObject::create("a");
  Probe& first = a->addComponent<Probe>("first");
  EXPECT_EQ(scene.findComponent<Probe>(), &first);
  GameObject* b = GameObject::create("b");
  Probe& second = b->addComponent<Probe>("second");
  EXPECT_EQ(scene.findComponent<Probe>(), &first);  // the first object's still
  // Destroys the component only; its object stays, and the answer moves on to the next object's
  // probe.
  GameObject::destroy(&first);
  EXPECT_EQ(scene.findComponent<Probe>(), &second);  // at once, not at the end of the frame
  frames(1);
  EXPECT_EQ(scene.findComponent<Probe>(), &second);
  // Moves the object to the persistent scene, so one change must update the answers of two scenes.
  b->dontDestroyOnLoad();
  EXPECT_EQ(scene.findComponent<Probe>(), nullptr);
  EXPECT_EQ(Engine::instance().persistentScene().findComponent<Probe>(), &second);
  // Destroying the object takes its components out of the look-up at once as well, with no frame
  // in between.
  GameObject::destroy(b);
  EXPECT_EQ(Engine::instance().persistentScene().findComponent<Probe>(), nullptr);
}

}  // namespace
