/*
 * Maps the fields of scene and template data onto the vehicle components.
 * registerVehicleComponents ties each type name to a reader, which gets the component and a
 * FieldReader and writes into the component's own members or through its setters. Values that
 * break a rule are reported through FieldReader::fail with a message naming the field. Wheels are
 * the one nested record and have their own parser, which returns its error as text.
 */
#include "engine/vehicle/vehicle_components.hpp"

#include <string>

#include "engine/core/component_registry.hpp"
#include "engine/vehicle/engine_sound.hpp"
#include "engine/vehicle/vehicle_camera.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "engine/vehicle/vehicle_damage.hpp"
#include "engine/vehicle/vehicle_noises.hpp"

namespace engine {
namespace {

// Takes exactly three numbers. All of them are checked before `out` is written, so a refused value
// leaves it as it was.
bool readVec3(const nlohmann::json& v, Vec3& out) {
  if (!v.is_array() || v.size() != 3) return false;
  for (const auto& x : v)
    if (!x.is_number()) return false;
  out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
  return true;
}

// One entry of "wheels"; an error message, or "" when it read cleanly.
std::string readWheel(const nlohmann::json& j, WheelDesc& w, std::string& visual) {
  // The messages are sentence ends: readController puts the index in front, giving for example:
  // wheels[2] has no "position".
  if (!j.is_object()) return "is not an object";
  // Reading stops at the first bad member; those visited before it are already stored in `w`.
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    const nlohmann::json& v = it.value();
    // Writes only when the type fits. The range tests below stand after the call in each &&
    // because they read the value just stored.
    auto number = [&](float& out) {
      if (!v.is_number()) return false;
      out = v.get<float>();
      return true;
    };
    auto flag = [&](bool& out) {
      if (!v.is_boolean()) return false;
      out = v.get<bool>();
      return true;
    };
    // Needs no initial value: every branch below either sets it or returns.
    bool ok;
    if (key == "position")
      ok = readVec3(v, w.position);
    else if (key == "radius")
      ok = number(w.radius) && w.radius > 0;
    else if (key == "suspensionRestLength")
      ok = number(w.suspensionRestLength) && w.suspensionRestLength >= 0;
    else if (key == "suspensionTravel")
      ok = number(w.suspensionTravel) && w.suspensionTravel >= 0;
    else if (key == "suspensionStiffness")
      ok = number(w.suspensionStiffness) && w.suspensionStiffness > 0;
    else if (key == "dampingCompression")
      ok = number(w.dampingCompression);
    else if (key == "dampingRelaxation")
      ok = number(w.dampingRelaxation);
    else if (key == "driven")
      ok = flag(w.driven);
    else if (key == "steered")
      ok = flag(w.steered);
    else if (key == "handbrake")
      ok = flag(w.handbrake);
    else if (key == "visual") {
      ok = v.is_string();
      if (ok) visual = v.get<std::string>();
    } else {
      // Refusing unknown names makes a misspelt member show up as an error instead of silently
      // leaving the default in place.
      return "unknown member \"" + key + "\"";
    }
    if (!ok) return "member \"" + key + "\" has a bad value";
  }
  // Position is the one member a wheel must give; the others fall back on the defaults of
  // WheelDesc.
  if (!j.contains("position")) return "has no \"position\"";
  return "";
}

void readController(VehicleController& c, FieldReader& f) {
  if (const nlohmann::json* wheels = f.take("wheels")) {
    if (!wheels->is_array()) {
      f.fail("field \"wheels\" must be an array");
    } else {
      // The array replaces the whole wheel set. Both lists are cleared and filled together because
      // VehicleController pairs them by index: wheelVisuals[i] names the object that shows
      // wheels[i].
      c.wheels.clear();
      c.wheelVisuals.clear();
      for (std::size_t i = 0; i < wheels->size(); ++i) {
        WheelDesc w;
        std::string visual;
        const std::string error = readWheel((*wheels)[i], w, visual);
        if (!error.empty()) f.fail("wheels[" + std::to_string(i) + "] " + error);
        // Added even after an error, and with an empty name when there is no visual, so later
        // entries keep their index in both lists.
        c.wheels.push_back(w);
        c.wheelVisuals.push_back(visual);
      }
    }
  }
  // Edited as a copy and handed back through setTuning, which also passes the values to a
  // simulation that is already running.
  VehicleTuning t = c.tuning();
  f.field("maxDriveForce", t.maxDriveForce).field("slipDriveForce", t.slipDriveForce);
  f.field("maxBrakeForce", t.maxBrakeForce).field("slipBrakeForce", t.slipBrakeForce);
  f.field("maxForwardSpeed", t.maxForwardSpeed).field("maxReverseSpeed", t.maxReverseSpeed);
  f.field("maxSteerAngle", t.maxSteerAngle).field("steerSpeed", t.steerSpeed);
  f.field("tyreGrip", t.tyreGrip).field("lateralStiffness", t.lateralStiffness);
  f.field("rollInfluence", t.rollInfluence).field("aeroDrag", t.aeroDrag);
  f.field("rollingResistance", t.rollingResistance).field("engineBraking", t.engineBraking);
  f.field("centerOfMassHeightOffset", t.centerOfMassHeightOffset)
      .field("centerOfMassPosition", t.centerOfMassPosition);
  c.setTuning(t);
  // A reference, unlike the tuning: the fields write straight into the assists in use, so no
  // setter call follows.
  VehicleAssists& a = c.assists();
  f.field("tractionControl", a.tractionControl).field("brakeAssist", a.brakeAssist);
  f.field("steeringAssist", a.steeringAssist).field("steeringLimit", a.steeringLimit);
  // Only a place for the choice to land. The component's own mode is replaced just when a choice
  // was read.
  WheelUpdateMode mode{};
  if (f.choice("wheelUpdateMode", mode,
               {{"fast", WheelUpdateMode::Fast}, {"accurate", WheelUpdateMode::Accurate}}))
    c.setWheelUpdateMode(mode);
}

void readSound(EngineSound& s, FieldReader& f) {
  // Refers to the settings inside the gearbox, so what is read here takes effect at its next
  // update.
  GearboxSettings& g = s.gearboxSettings();
  f.field("clip", s.clip)
      .field("volume", s.volume)
      .field("minPitch", s.minPitch)
      .field("maxPitch", s.maxPitch);
  f.field("idleRpm", g.idleRpm).field("maxRpm", g.maxRpm);
  f.field("upshiftRpm", g.upshiftRpm).field("downshiftRpm", g.downshiftRpm);
  f.field("gearRatios", g.ratios)
      .field("reverseRatio", g.reverseRatio)
      .field("finalDrive", g.finalDrive);
  // Gearbox uses ratios[gear - 1] and stays in neutral when the list is empty. This and the next
  // two tests look at the final values, whether or not the data named those fields.
  if (g.ratios.empty() || g.ratios.size() > 8) f.fail("gearRatios must hold 1 to 8 ratios");
  // Gearbox clamps the rpm between these two, which needs them in order. Written as a negated
  // comparison so that NaN fails as well.
  if (!(g.maxRpm > g.idleRpm)) f.fail("maxRpm must be above idleRpm");
  // The gap stops the gearbox from hunting. With the default ratios, 6000 rpm in first becomes
  // 6000 * 2.1 / 3.3 = 3818 in second, still above the downshift at 2800.
  if (!(g.downshiftRpm < g.upshiftRpm)) f.fail("downshiftRpm must be below upshiftRpm");
}

void readCamera(VehicleCamera& c, FieldReader& f) {
  f.field("target", c.targetObject());  // resolved after the whole file is built
  using View = VehicleCamera::View;
  View view{};
  if (f.choice("view", view,
               {{"SmoothFollow", View::SmoothFollow},
                {"Bumper", View::Bumper},
                {"FarChase", View::FarChase}}))
    c.setView(view);
  f.field("distance", c.distance).field("height", c.height).field("lookHeight", c.lookHeight);
  f.field("damping", c.damping).field("farDistance", c.farDistance).field("farHeight", c.farHeight);
  f.field("bumperOffset", c.bumperOffset);
}

}  // namespace

// The strings are the type names that data files use, so renaming one breaks the files that
// mention it.
void registerVehicleComponents() {
  ComponentRegistry::add<VehicleController>("VehicleController", readController);
  ComponentRegistry::add<EngineSound>("EngineSound", readSound);
  ComponentRegistry::add<VehicleDamage>("VehicleDamage", [](VehicleDamage& d, FieldReader& f) {
    f.field("impactThreshold", d.impactThreshold)
        .field("deformationPerSpeed", d.deformationPerSpeed);
  });
  ComponentRegistry::add<VehicleCamera>("VehicleCamera", readCamera);
  ComponentRegistry::add<VehicleNoises>("VehicleNoises", [](VehicleNoises& n, FieldReader& f) {
    f.field("crashClip", n.crashClip).field("knockClip", n.knockClip).field("skidClip", n.skidClip);
    f.field("volume", n.volume).field("knockSpeed", n.knockSpeed).field("crashSpeed", n.crashSpeed);
    f.field("skidFrom", n.skidFrom).field("skidFull", n.skidFull);
    f.field("hearingDistance", n.hearingDistance);
  });
}

}  // namespace engine
