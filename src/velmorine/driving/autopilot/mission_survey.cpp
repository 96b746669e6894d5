/*
 * Turns a mission's scene content into a route length and a driving time for each star.
 * surveyMission finds the mission object and its start, then branches: a checkpoint chain is
 * averaged over the street network, while the other modes measure the mission's driving line. The
 * star times come last because they need the checkpoint bonus found in the first branch. A failed
 * lookup ends the survey early with error set and ok still false.
 */
#include "velmorine/driving/autopilot/mission_survey.hpp"

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/resources.hpp"
#include "engine/core/scene.hpp"
#include "velmorine/driving/autopilot/driving_route.hpp"
#include "velmorine/driving/track/checkpoint_born_position_script.hpp"
#include "velmorine/driving/track/finish_position_script.hpp"

namespace velmorine {

using engine::Vec3;

namespace {

// The car appears about a second after the scene starts; every clock runs from the start.
constexpr float kReleaseWait = 1.0f;

// Objects with a parent are passed over, so a nested object of the same name cannot be mistaken
// for the root. The first match in scene order wins.
engine::GameObject* findRoot(const std::string& name) {
  for (auto& o : engine::Engine::instance().activeScene().objects())
    if (!o->isDestroyed() && o->name() == name && !o->transform().parent()) return o.get();
  return nullptr;
}

// Gives null as soon as one link of the lookup is absent, which surveyMission turns into its error
// text. The id is compared as decimal text, so level 7 matches a child named 7 but not 07.
engine::GameObject* missionObject(const std::string& car, int id) {
  engine::GameObject* levels = findRoot("Levels" + car);
  if (!levels || levels->transform().childCount() == 0) return nullptr;
  engine::Transform* holder = levels->transform().child(0);
  for (engine::Transform* m : holder->children())
    if (m->gameObject().name() == std::to_string(id)) return &m->gameObject();
  return nullptr;
}

engine::GameObject* taggedIn(engine::GameObject& root, const char* tag) {
  for (engine::GameObject* o : root.hierarchy())
    if (o->compareTag(tag)) return o;
  return nullptr;
}

// Metres along the line from sample a to sample b (forward; wrapping on a loop).
float along(const RoutePath& path, int a, int b) {
  // If b lies behind a on an open line, the walk never meets it and gives the distance to the last
  // sample. Equal indices give 0, including the pair of -1 that nearest returns for an empty path.
  float d = 0;
  for (int i = a; i != b; i = path.advance(i, 1)) {
    const int j = path.advance(i, 1);
    if (j == i) break;  // the end of an open line
    d += engine::distance(path.at(i), path.at(j));
  }
  return d;
}

// The length of a street plan up to the point it was asked to reach (not the run-on past it).
float planLength(const std::vector<Vec3>& plan, Vec3 to) {
  // A segment is added before the arrival test, so the one that reaches the target counts in full.
  // With plan points at 0, 10 and 25 m and a target at 10, the result is 10. If no point after the
  // first comes within half a metre, the whole plan counts.
  float d = 0;
  for (std::size_t i = 1; i < plan.size(); ++i) {
    d += engine::distance(plan[i - 1], plan[i]);
    if (engine::distance(plan[i], to) < 0.5f) break;
  }
  return d;
}

float timeToAddOf(const std::string& templatePath) {
  auto file = engine::Resources::findAsset("templates/" + templatePath + ".json");
  if (!file) return 0;
  std::ifstream in(*file);
  // With exceptions turned off, malformed JSON gives a discarded value, which is not an object and
  // so ends as a bonus of 0.
  const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (!doc.is_object() || !doc.contains("components")) return 0;
  for (const auto& c : doc["components"])
    if (c.value("type", "") == "CheckpointScript") return c.value("timeToAdd", 0.0f);
  return 0;
}

// Expected length of a chain of `count` checkpoints: a random walk over the spawn positions
// from the starter (which creates none itself), each leg planned over the streets.
float expectedChainLength(const StreetNetwork& streets,
                          const std::vector<CheckpointBornPositionScript*>& spots, Vec3 carAt,
                          Vec3 carHeading, int count) {
  // Lets the walk work with plain indices. A neighbour that is not among the given spots has no
  // entry here and is left out of the average.
  std::map<const CheckpointBornPositionScript*, int> index;
  for (std::size_t i = 0; i < spots.size(); ++i) index[spots[i]] = int(i);
  auto neighbours = [&](int i) {
    std::vector<int> out;
    for (const auto& r : spots[i]->nearPositions)
      if (auto it = index.find(r.get()); it != index.end()) out.push_back(it->second);
    return out;
  };
  auto at = [&](int i) { return spots[i]->transform().position(); };
  auto leg = [&](Vec3 from, Vec3 heading, int to) {
    return planLength(streets.plan(from, heading, at(to)), at(to));
  };
  // remaining[k][cur]: expected metres still to drive with k checkpoints left after the one at
  // cur. A spawn position faces the way its street is driven, so the car leaves it that way.
  std::map<int, float> memo[17];
  // Weighs the neighbours equally: with one checkpoint left and legs of 100 m and 300 m, the
  // answer is 200. The memo stops a position and count from being worked out twice; without it the
  // calls would multiply at every step. The lambda is handed itself as self because it cannot use
  // its own auto variable inside its initializer.
  auto remaining = [&](auto&& self, int cur, int left) -> float {
    if (left <= 0) return 0;
    if (auto it = memo[left].find(cur); it != memo[left].end()) return it->second;
    const std::vector<int> next = neighbours(cur);
    Vec3 heading = spots[cur]->transform().forward();
    heading.y = 0;
    float sum = 0;
    for (int n : next) sum += leg(at(cur), heading.normalized(), n) + self(self, n, left - 1);
    return memo[left][cur] = next.empty() ? 0 : sum / float(next.size());
  };
  // When several positions are marked as starter, the last one is used.
  int starter = -1;
  for (std::size_t i = 0; i < spots.size(); ++i)
    if (spots[i]->isStarter) starter = int(i);
  // The limit of 16 keeps left inside the memo array. A 0 from here, or from a starter without
  // neighbours, reaches surveyMission as an empty route.
  if (starter < 0 || count > 16) return 0;
  const std::vector<int> first = neighbours(starter);
  float sum = 0;
  // The first leg runs from the car, not from the starter, and uses up one checkpoint, hence count
  // - 1 for the rest.
  for (int n : first) sum += leg(carAt, carHeading, n) + remaining(remaining, n, count - 1);
  return first.empty() ? 0 : sum / float(first.size());
}

}  // namespace

// Take a lap level with a 60 s limit, 3 laps, 20 s per lap and a goodFinishTime of 30. The pool is
// 60 + 2 × 20 = 100 s, so after the release wait three stars allow 69 s, two 79.5 s and one 99 s.
std::optional<float> secondsForStars(const Level& level, int stars, float bonus) {
  const float g = level.goodFinishTime;
  const float left = stars >= 3 ? g : stars == 2 ? 0.65f * g : 0.0f;
  if (level.gameType == "lap")
    return level.gameTimeLimit +
           float(level.neededCheckpointsCount - 1) * level.checkPointTimeToAdd - left -
           kReleaseWait;
  if (level.gameType == "checkpoints")
    return level.gameTimeLimit +
           float(level.neededCheckpointsCount) * (level.checkPointTimeToAdd + bonus) - left -
           kReleaseWait;
  // A goodFinishTime of 80 gives 79 s for three stars and 99 s for two. One star falls through to
  // nullopt, as do the modes not tested above.
  if (level.gameType == "racing") {
    if (stars >= 3) return g - kReleaseWait;
    if (stars == 2) return 1.25f * g - kReleaseWait;
  }
  return std::nullopt;
}

MissionSurvey surveyMission(const std::string& car, const Level& level) {
  MissionSurvey s;
  engine::GameObject* mission = missionObject(car, level.id);
  if (!mission) {
    s.error = "no mission object for " + car + " level " + std::to_string(level.id);
    return s;
  }
  engine::GameObject* start = taggedIn(*mission, "StartPosition");
  if (!start) {
    s.error = car + " level " + std::to_string(level.id) + " has no start";
    return s;
  }
  const Vec3 startAt = start->transform().position();

  if (level.gameType == "checkpoints") {
    StreetNetwork* streets = nullptr;
    // If several objects carry a StreetNetwork, the last one found is used.
    for (auto& o : engine::Engine::instance().activeScene().objects())
      if (auto* n = o->getComponent<StreetNetwork>()) streets = n;
    std::vector<CheckpointBornPositionScript*> spots =
        mission->getComponentsInChildren<CheckpointBornPositionScript>(true);
    if (!streets || spots.empty()) {
      s.error = car + " level " + std::to_string(level.id) + " has no checkpoint network";
      return s;
    }
    Vec3 heading = start->transform().forward();
    heading.y = 0;
    s.routeLength = expectedChainLength(*streets, spots, startAt, heading.normalized(),
                                        level.neededCheckpointsCount);
    // The first spawn position's template stands for the whole chain, so a single bonus is applied
    // to every checkpoint.
    s.checkpointBonus = timeToAddOf(spots.front()->checkpointPrefab);
  } else {
    std::vector<DrivingRoute*> routes = mission->getComponentsInChildren<DrivingRoute>(true);
    if (routes.empty()) {
      s.error = car + " level " + std::to_string(level.id) + " has no driving line";
      return s;
    }
    const RoutePath path = routes.front()->path();
    if (level.gameType == "lap") {
      s.routeLength = path.length() * float(level.neededCheckpointsCount);
    } else {
      std::vector<FinishPositionScript*> finish =
          mission->getComponentsInChildren<FinishPositionScript>(true);
      if (finish.empty()) {
        s.error = car + " level " + std::to_string(level.id) + " has no finish line";
        return s;
      }
      // Both ends snap to their nearest samples, so the gap between the start object and the line
      // is not counted.
      s.routeLength =
          along(path, path.nearest(startAt), path.nearest(finish.front()->transform().position()));
    }
  }
  for (int stars = 1; stars <= 3; ++stars)
    s.secondsFor[stars] = secondsForStars(level, stars, s.checkpointBonus);
  // Zero is what the measuring helpers return when they cannot measure, so this one test covers
  // them all. The star times are already filled in by now, so a caller has to look at ok before
  // using them.
  s.ok = s.routeLength > 0;
  if (!s.ok) s.error = car + " level " + std::to_string(level.id) + " has an empty route";
  return s;
}

}  // namespace velmorine
