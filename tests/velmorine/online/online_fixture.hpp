/*
 * Lets a test play one online race on a single thread: the game under test and its opponents talk
 * over loopback to a server on a port of its own. SetUp prepares assets, server and match. A test
 * then calls startScene and alternates between making opponents act and calling pump, which moves
 * both sides forward until a condition holds. Outcomes are read back from the session log, the
 * captured analytics and the client's player properties.
 */
#pragma once
// An online race scene in code against a real room server of the test: the controller, the two
// start points under an OnlinePositionsManager, a simple car template, the match installed on a
// client of its own, and an opponent played by a recording client of the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/component_registry.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/scene_loader.hpp"
#include "engine/net/net_test_support.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/physics_components.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/platform/data_paths.hpp"
#include "engine/vehicle/vehicle_components.hpp"
#include "velmorine/driving/register_driving.hpp"
#include "velmorine/driving/session/game_play_controller.hpp"
#include "velmorine/driving/session/online_positions_manager.hpp"
#include "velmorine/online/online_match.hpp"
#include "velmorine/online/online_rules.hpp"
#include "velmorine/online/vehicle_script.hpp"
#include "velmorine/race/race_fixture.hpp"

namespace velmorine::testing {

using namespace std::chrono_literals;

class OnlineFixture : public RaceFixture {
 protected:
  // A failed server start is fatal here: gtest then skips the test body but still runs TearDown.
  void SetUp() override {
    RaceFixture::SetUp();
    previousAssets_ = engine::DataPaths::assetsDir();
    // Process id and test name keep parallel runs out of each other's directory.
    dir_ = std::filesystem::temp_directory_path() /
           ("velmorine-online-unit-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_ / "templates/Vehicles");
    // The temporary stream closes at the end of this statement, so the template is complete on
    // disk before anything loads it.
    std::ofstream(dir_ / "templates/Vehicles/Saleen.json")
        << R"({"name":"Saleen","components":[{"type":"Rigidbody","mass":1300},{"type":"BoxCollider"},)"
           R"({"type":"VehicleController"}]})";
    engine::DataPaths::setAssetsDir(dir_);
    engine::SceneLoader::clearCache();
    engine::registerPhysicsComponents();
    engine::registerVehicleComponents();
    registerDrivingComponents();
    engine::ComponentRegistry::add<VehicleScript>("VehicleScript");
    engine::Physics::install();
    Registry::setSelectedVehicle("Saleen");

    engine::ServerConfig config = net_test::testServerConfig();
    config.rooms = onlineRoomRules();
    // A silent peer is dropped after one second, well within the five seconds that pump waits by
    // default.
    config.peerTimeoutMs = 1000;
    ASSERT_TRUE(server_.start(config));
    // The port is read only once the server runs; tests that restart the server reuse it so that
    // this address stays valid.
    address_ = "127.0.0.1:" + std::to_string(server_.port());
    match_ = &OnlineMatch::install(client_);
    match_->setServerAddress(address_);

    game().gameType = GameManager::GameType::ONLINE;
    // The scene name matters: rooms are named after it, so opponents' rooms must end in
    // "-mountains" to be matched.
    Level level(7, "Online Race", "online", "mountains");
    level.neededCheckpointsCount = 1;
    game().setCurrentLevel(level);
    engine::Analytics::clearCaptured();
    VehicleScript::resetFollowStats();
  }
  // The match goes first, while the client it was installed on still lives. The disconnect needs
  // servicing to complete, for at most two seconds, so the server stops only after it.
  void TearDown() override {
    OnlineMatch::uninstall();
    opponents_.clear();
    client_.disconnect();
    net_test::pumpUntil([&] { client_.service(); },
                        [&] { return client_.state() == engine::ClientState::Disconnected; },
                        2000ms);
    server_.stop();
    RaceFixture::TearDown();
    engine::DataPaths::setAssetsDir(previousAssets_);
    engine::SceneLoader::clearCache();
    std::filesystem::remove_all(dir_);
  }

  // The online scene: two start points (x = -3 and x = 3) and the controller, which connects.
  GamePlayController& startScene() {
    // The first child, at x = -3, is slot 0 and the second, at x = 3, is slot 1. Nothing connects
    // during this call; that begins with the next frame.
    engine::GameObject* holder = engine::GameObject::create("OnlinePositions");
    for (float x : {-3.0f, 3.0f}) {
      engine::GameObject* start = engine::GameObject::create("Grid");
      start->setTag("StartPosition");
      start->transform().setParent(&holder->transform());
      start->transform().setPosition({x, 1, 0});
    }
    holder->addComponent<OnlinePositionsManager>();
    controller_ =
        &engine::GameObject::create("GamePlayController")->addComponent<GamePlayController>();
    return *controller_;
  }

  // Frames of the game, with its client serviced, and service of every opponent until `done` holds
  // (at most 5 s).
  bool pump(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5000ms) {
    return net_test::pumpUntil(
        [&] {
          client_.service();  // as the network module does at the start of each frame
          engine::Engine::instance().runFrame();
          for (auto& o : opponents_) o->client.service();
        },
        done, timeout);
  }
  // The condition never holds, so the full 200 ms pass; used to show that nothing further happens.
  void settle() {
    pump([] { return false; }, 200ms);
  }

  // An opponent in the lobby.
  net_test::RecordingClient& opponent(const std::string& nickname = "Rival") {
    opponents_.push_back(std::make_unique<net_test::RecordingClient>());
    net_test::RecordingClient& o = *opponents_.back();
    o.client.setNickname(nickname);
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    // The waits run game frames too, so a match already started goes on meanwhile.
    EXPECT_TRUE(o.client.connect(std::string(kOnlineVersion), address_));
    EXPECT_TRUE(pump([&] { return o.has("connected"); }));
    EXPECT_TRUE(o.client.joinLobby());
    EXPECT_TRUE(pump([&] { return o.has("lobby"); }));
    return o;
  }
  // The room holds two, so one joiner fills it; with visible false it is missing from the room
  // list but its name is still taken.
  net_test::RecordingClient& roomMaker(const std::string& room,
                                       const std::string& nickname = "Rival", bool visible = true) {
    net_test::RecordingClient& o = opponent(nickname);
    EXPECT_TRUE(o.client.createRoom(room, {2, true, visible}));
    EXPECT_TRUE(pump([&] { return o.has("joined"); }));
    return o;
  }

  std::string status() const {
    return controller_ ? GameManager::instance().session().lastLog : "";
  }
  // Counts exact matches since the last clearCaptured.
  static int sent(const std::string& event) {
    int n = 0;
    for (const auto& e : engine::Analytics::captured()) n += e == event;
    return n;
  }
  // Keeps sending order and repeats, so a test can compare the whole sequence.
  static std::vector<std::string> onlineEvents() {
    std::vector<std::string> out;
    for (const auto& e : engine::Analytics::captured())
      if (e.starts_with("online_")) out.push_back(e);
    return out;
  }
  engine::GameObject* ownCar() { return controller_ ? controller_->spawnedCar() : nullptr; }
  // Looked up by id among the client's known players; empty if it is not there, so check or be in
  // a room before dereferencing.
  std::optional<engine::NetPlayer> localPlayer() const {
    return client_.player(client_.localPlayer().id);
  }

  // Declared before the clients, so it is destroyed after them.
  engine::EmbeddedServer server_;
  std::string address_;
  engine::NetworkClient client_;
  OnlineMatch* match_ = nullptr;
  GamePlayController* controller_ = nullptr;
  // Held by pointer so that references handed out by opponent stay valid as the vector grows;
  // clearing it ends them.
  std::vector<std::unique_ptr<net_test::RecordingClient>> opponents_;
  std::filesystem::path dir_, previousAssets_;
};

}  // namespace velmorine::testing
