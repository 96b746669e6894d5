/*
 * Loads scenes and templates from JSON files and checks the objects built, the order of the steps
 * and the problems logged. Each test writes its files into a temporary assets directory, loads
 * them through SceneManager or Resources, then looks objects up by name. Component data goes
 * through the reader registered for "Tuned", which copies JSON fields into a Tuned's members
 * before its awake runs. The directory has to be set and the loader's cache cleared before the
 * first load.
 */
#include <filesystem>
#include <fstream>

#include "engine/core/component_registry.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/layers.hpp"
#include "engine/core/resources.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/scene_loader.hpp"
#include "engine/platform/data_paths.hpp"
#include "engine/platform/log.hpp"
#include "support/engine_fixture.hpp"

using namespace engine;

namespace {

enum class Gear { Low, Mid, High };

// Covers the kinds of field the reader handles: number, text, vector, choice, reference and list
// of references. A field absent from the JSON keeps the default given here, so an unset gear stays
// Mid.
struct Tuned : Component {
  Gear gear = Gear::Mid;
  float speed = 1;
  int laps = 0;
  std::string label;
  Vec3 offset;
  Ref<GameObject> target;
  std::vector<Ref<GameObject>> neighbours;
  // Noted inside awake, since looking at the target after the load could not tell whether it was
  // already set at that moment.
  bool awokeWithTarget = false;
  void awake() override { awokeWithTarget = target.get() != nullptr; }
};

class SceneLoaderTest : public testing_support::EngineTest {
 protected:
  std::filesystem::path dir;
  void SetUp() override {
    EngineTest::SetUp();
    // The test's name is part of the path, so tests do not share a directory.
    dir = std::filesystem::temp_directory_path() /
          ("velmorine-scene-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Made up front because opening an output file does not create the directories above it.
    std::filesystem::create_directories(dir / "scenes");
    std::filesystem::create_directories(dir / "templates/Props");
    DataPaths::setAssetsDir(dir);
    // Tests write different contents under the same name, such as Props/Cone, so nothing
    // remembered from an earlier one may be reused.
    SceneLoader::clearCache();
    // The names given here are the JSON keys the type accepts. A key outside this list, such as
    // "sped", gets the whole object refused.
    ComponentRegistry::add<Tuned>("Tuned", [](Tuned& t, FieldReader& f) {
      f.field("speed", t.speed).field("laps", t.laps).field("label", t.label);
      f.field("offset", t.offset).field("target", t.target).field("neighbours", t.neighbours);
      f.choice("gear", t.gear, {{"low", Gear::Low}, {"mid", Gear::Mid}, {"high", Gear::High}});
    });
  }
  void TearDown() override {
    EngineTest::TearDown();
    // Comes last, once the base class has finished with the engine.
    std::filesystem::remove_all(dir);
  }
  // The temporary stream closes at the end of the statement, so the file is complete before a load
  // reads it.
  void write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
};

TEST_F(SceneLoaderTest, BuildsObjectsWithFieldsAndReferencesBeforeAwake) {
  write("templates/Props/Cone.json",
        R"({"name":"Cone","components":[{"type":"Tuned","speed":3,"target":{"ref":"Tip"}}],
            "children":[{"name":"Tip","position":[0,1,0]}]})");
  // A refers to "B/C", which stands later in the file, so references can be resolved only after
  // the objects exist. B is inactive: a reference reaches into it although GameObject::find does
  // not.
  write("scenes/test.json", R"({"objects":[
    {"name":"A","tag":"StartPosition","layer":"Player","position":[1,2,3],
     "components":[{"type":"Tuned","speed":2.5,"laps":3,"label":"x","offset":[0,1,0],
                    "target":{"ref":"B/C"},"neighbours":[{"ref":"B"},{"ref":"B/C"}]}]},
    {"name":"B","active":false,"children":[{"name":"C"}]},
    {"name":"Placed","template":"Props/Cone","position":[5,0,0]}
  ]})");
  SceneManager::loadScene("test");
  GameObject* a = GameObject::find("A");
  ASSERT_NE(a, nullptr);
  auto* t = a->getComponent<Tuned>();
  ASSERT_NE(t, nullptr);
  EXPECT_FLOAT_EQ(t->speed, 2.5f);
  EXPECT_EQ(t->laps, 3);
  EXPECT_EQ(t->label, "x");
  EXPECT_EQ(a->tag(), "StartPosition");
  EXPECT_EQ(a->layer(), Layers::find("Player"));
  EXPECT_EQ(a->transform().position(), (Vec3{1, 2, 3}));
  EXPECT_TRUE(t->awokeWithTarget);
  ASSERT_TRUE(t->target);
  EXPECT_EQ(t->target->name(), "C");
  ASSERT_EQ(t->neighbours.size(), 2u);
  EXPECT_EQ(t->neighbours[0]->name(), "B");
  EXPECT_EQ(GameObject::find("B"), nullptr);  // authored inactive
  GameObject* placed = GameObject::find("Placed");
  ASSERT_NE(placed, nullptr);
  auto* cone = placed->getComponent<Tuned>();
  // The 3 comes from the template, while the scene entry supplies the name "Placed" and the
  // position.
  EXPECT_FLOAT_EQ(cone->speed, 3);
  ASSERT_TRUE(cone->target);
  EXPECT_EQ(cone->target->name(), "Tip");
  // Tip sits at x 0 under an object placed at x 5, so its world x is 5 + 0 = 5.
  EXPECT_NEAR(cone->target->transform().position().x, 5, 1e-5f);
}

TEST_F(SceneLoaderTest, BadObjectsAreReportedInOneLineAndSkipped) {
  write("scenes/bad.json", R"({"objects":[
    {"name":"Good"},
    {"name":"UnknownType","components":[{"type":"NoSuchThing"}]},
    {"name":"WrongType","components":[{"type":"Tuned","speed":"fast"}]},
    {"name":"UnknownField","components":[{"type":"Tuned","sped":1}]},
    {"name":"MissingTemplate","template":"Props/Nope"},
    {"name":"AlsoGood","components":[{"type":"Tuned"}]}
  ]})");
  // In place before the load, so that it catches the messages logged during it.
  LogCapture log;
  SceneManager::loadScene("bad");
  EXPECT_NE(GameObject::find("Good"), nullptr);
  EXPECT_NE(GameObject::find("AlsoGood"), nullptr);
  // Each of these objects is left out entirely, not kept without its bad component, and its log
  // line names it in quotes. AlsoGood, last in the file, shows that loading went on after them.
  for (const char* name : {"UnknownType", "WrongType", "UnknownField"}) {
    EXPECT_EQ(GameObject::find(name), nullptr) << name;
    EXPECT_TRUE(log.contains(std::string("\"") + name + "\"")) << name;
  }
  EXPECT_TRUE(log.contains("unknown component type \"NoSuchThing\""));
  EXPECT_TRUE(log.contains("field \"speed\" must be a number"));
  EXPECT_TRUE(log.contains("unknown field \"sped\""));
  EXPECT_TRUE(log.contains("unknown template \"Props/Nope\""));
  EXPECT_TRUE(log.contains("bad.json"));
}

// Names are matched by exact case: "high" is taken, "High" is refused. The number 2 is refused
// too, although it equals the value of Gear::High, because a choice must be written as text.
TEST_F(SceneLoaderTest, ChoiceFieldsTakeOneOfTheirNamesOrRefuseTheObject) {
  write("scenes/gears.json", R"({"objects":[
    {"name":"High","components":[{"type":"Tuned","gear":"high"}]},
    {"name":"Low","components":[{"type":"Tuned","gear":"low"}]},
    {"name":"Unset","components":[{"type":"Tuned"}]},
    {"name":"Empty","components":[{"type":"Tuned","gear":""}]},
    {"name":"Top","components":[{"type":"Tuned","gear":"top"}]},
    {"name":"Cased","components":[{"type":"Tuned","gear":"High"}]},
    {"name":"Number","components":[{"type":"Tuned","gear":2}]}
  ]})");
  LogCapture log;
  SceneManager::loadScene("gears");
  const std::pair<const char*, Gear> kept[] = {
      {"High", Gear::High}, {"Low", Gear::Low}, {"Unset", Gear::Mid}, {"Empty", Gear::Mid}};
  for (const auto& [name, gear] : kept) {
    GameObject* o = GameObject::find(name);
    ASSERT_NE(o, nullptr) << name;
    EXPECT_EQ(o->getComponent<Tuned>()->gear, gear) << name;
  }
  for (const char* name : {"Top", "Cased", "Number"})
    EXPECT_EQ(GameObject::find(name), nullptr) << name;
  // The message lists the names in the order they were registered, not the order the scene uses
  // them.
  EXPECT_TRUE(log.contains("gear must be low, mid or high"));
  EXPECT_TRUE(log.contains("field \"gear\" must be a text"));
}

TEST_F(SceneLoaderTest, AsyncLoadReplacesTheSceneAtTheFrameBoundary) {
  write("scenes/one.json", R"({"objects":[{"name":"First"}]})");
  write("scenes/two.json", R"({"objects":[{"name":"Second"}]})");
  SceneManager::loadScene("one");
  // Only asks for the load; the swap waits for the end of the frame run below, so code still
  // running in this frame keeps its objects.
  SceneManager::loadSceneAsync("two");
  EXPECT_NE(GameObject::find("First"), nullptr);  // still the old scene inside this frame
  frames(1);
  EXPECT_EQ(GameObject::find("First"), nullptr);
  EXPECT_NE(GameObject::find("Second"), nullptr);
  EXPECT_EQ(SceneManager::activeSceneName(), "two");
}

TEST_F(SceneLoaderTest, InstantiatedTemplatesGetTheCloneSuffixAndPose) {
  write("templates/Props/Cone.json", R"({"name":"Cone","components":[{"type":"Tuned"}]})");
  // The name is the file's path below templates, without its extension.
  GameObject* o = Resources::instantiate("Props/Cone", {1, 2, 3}, Quat::euler(0, 90, 0));
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->name(), "Cone(Clone)");
  EXPECT_EQ(o->transform().position(), (Vec3{1, 2, 3}));
  LogCapture log;
  EXPECT_EQ(Resources::instantiate("Props/Missing"), nullptr);
  // A name that climbs out of the directory with ".." gives null, just as a missing template does.
  EXPECT_EQ(Resources::instantiate("../../etc/passwd"), nullptr);
  EXPECT_TRUE(log.contains("not found"));
}

TEST_F(SceneLoaderTest, MalformedSceneFilesAreReported) {
  write("scenes/garbage.json", "{ this is not json");
  LogCapture log;
  SceneManager::loadScene("garbage");
  EXPECT_TRUE(log.contains("not valid JSON"));
  // A file that can't be parsed still leaves a usable active scene, with no objects in it.
  EXPECT_TRUE(Engine::instance().activeScene().objects().empty());
}

}  // namespace
