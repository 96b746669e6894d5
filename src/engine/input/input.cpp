#include "engine/input/input.hpp"

#include <algorithm>
#include <cmath>

#include "engine/platform/log.hpp"

namespace engine {
namespace {

struct Contact {
  int id = 0;
  Vec2 position;
  Vec2 reported;  // position at the last frame
  bool beganReported = false;
  bool lifted = false;
  bool endedReported = false;
};

// A key, button or stick half as fed since the last frame.
struct RawInput {
  std::string name;
  bool down = false;
  int presses = 0;  // down edges since the last frame
  float value = 0;  // 1 for keys and buttons; a stick half's travel past the dead zone
  float peak = 0;   // the largest value since the last frame (a flick shorter than a frame)
};

struct ControlState {
  std::string name;
  bool held = false;
  int presses = 0;
  float value = 0;
};

struct InputState {
  std::vector<Contact> contacts;  // in order of first contact
  std::vector<Touch> touches;     // the current frame
  float gyroRoll = 0;
  bool gyroEnabled = false;
  std::vector<RawInput> inputs;
  std::vector<std::string> pressedFed;    // raw inputs gone down since the last frame
  std::vector<std::string> pressedFrame;  // ... as of this frame
  std::vector<std::string> direct;        // controls held by name
  std::vector<std::string> directPrevious;
  std::vector<ControlState> controls;  // this frame
  std::vector<std::string> heldFrame;  // names of the held controls of this frame
};

// The binding table outlives resets: the game sets it once and changes it from its options.
std::vector<InputBinding>& bindingTable() {
  static std::vector<InputBinding> table;
  return table;
}

InputState& st() {
  static InputState s;
  return s;
}

bool contains(const std::vector<std::string>& v, std::string_view name) {
  return std::find(v.begin(), v.end(), name) != v.end();
}

RawInput& rawInput(std::string_view name) {
  for (auto& in : st().inputs)
    if (in.name == name) return in;
  RawInput in;
  in.name = std::string(name);
  return st().inputs.emplace_back(std::move(in));
}

void goDown(RawInput& in, float value) {
  in.value = value;
  in.peak = std::max(in.peak, value);
  if (in.down) return;
  in.down = true;
  ++in.presses;
  st().pressedFed.push_back(in.name);
}

void goUp(RawInput& in) {
  in.down = false;
  in.value = 0;
}

const ControlState* controlState(std::string_view name) {
  for (const auto& c : st().controls)
    if (c.name == name) return &c;
  return nullptr;
}

ControlState& controlStateFor(std::vector<ControlState>& list, std::string_view name) {
  for (auto& c : list)
    if (c.name == name) return c;
  ControlState c;
  c.name = std::string(name);
  return list.emplace_back(std::move(c));
}

Contact* findContact(int id) {
  for (auto& c : st().contacts)
    if (c.id == id) return &c;
  return nullptr;
}

}  // namespace

int Input::touchCount() { return int(st().touches.size()); }

Touch Input::touch(int index) {
  if (index < 0 || index >= touchCount()) {
    log::error("Input::touch: index " + std::to_string(index) + " out of range (" +
               std::to_string(touchCount()) + " touches)");
    return {};
  }
  return st().touches[std::size_t(index)];
}

float Input::gyroRoll() { return st().gyroRoll; }
bool Input::gyroEnabled() { return st().gyroEnabled; }
bool Input::controlHeld(std::string_view name) {
  const ControlState* c = controlState(name);
  return c && c->held;
}
int Input::controlPresses(std::string_view name) {
  const ControlState* c = controlState(name);
  return c ? c->presses : 0;
}
float Input::controlValue(std::string_view name) {
  const ControlState* c = controlState(name);
  return c && c->held ? c->value : 0.0f;
}
const std::vector<std::string>& Input::heldControls() { return st().heldFrame; }
const std::vector<std::string>& Input::pressedInputs() { return st().pressedFrame; }

void Input::setBindings(std::vector<InputBinding> bindings) {
  bindingTable() = std::move(bindings);
}
const std::vector<InputBinding>& Input::bindings() { return bindingTable(); }

void Input::contactDown(int fingerId, Vec2 position) {
  if (Contact* c = findContact(fingerId); c && !c->lifted) {
    c->position = position;
    return;
  }
  // A lifted contact with the same id still owes its Ended frame; the new press waits behind it
  // under the same id, which is what a phone reports when a finger lands again at once.
  Contact c;
  c.id = fingerId;
  c.position = c.reported = position;
  st().contacts.push_back(c);
}

void Input::contactMove(int fingerId, Vec2 position) {
  for (auto it = st().contacts.rbegin(); it != st().contacts.rend(); ++it)
    if (it->id == fingerId && !it->lifted) {
      it->position = position;
      return;
    }
}

void Input::contactUp(int fingerId) {
  for (auto& c : st().contacts)
    if (c.id == fingerId && !c.lifted) {
      c.lifted = true;
      return;
    }
}

void Input::setGyroRoll(float degrees) {
  if (std::isfinite(degrees)) st().gyroRoll = degrees;
}
void Input::setGyroEnabled(bool enabled) { st().gyroEnabled = enabled; }

void Input::inputDown(std::string_view input) {
  if (!input.empty()) goDown(rawInput(input), 1.0f);
}

void Input::inputUp(std::string_view input) {
  for (auto& in : st().inputs)
    if (in.name == input) goUp(in);
}

void Input::setAxis(std::string_view axis, float value) {
  if (axis.empty() || !std::isfinite(value)) return;
  value = std::clamp(value, -1.0f, 1.0f);
  for (const char half : {'-', '+'}) {
    RawInput& in = rawInput(std::string(axis) + half);
    const float travel = half == '+' ? value : -value;
    const float past = std::clamp((travel - kAxisDeadZone) / (1.0f - kAxisDeadZone), 0.0f, 1.0f);
    if (in.down) {
      if (travel < kAxisRelease) {
        goUp(in);
      } else {
        in.value = past;
        in.peak = std::max(in.peak, past);
      }
    } else if (travel > kAxisPress) {
      goDown(in, past);
    }
  }
}

void Input::releaseAllInputs() {
  for (auto& in : st().inputs) goUp(in);
}

void Input::setControlHeld(std::string_view name, bool held) {
  auto& v = st().direct;
  auto it = std::find(v.begin(), v.end(), name);
  if (held && it == v.end()) v.emplace_back(name);
  if (!held && it != v.end()) v.erase(it);
}

void Input::beginFrame() {
  auto& s = st();
  std::vector<Contact> kept;
  std::vector<int> seen;  // a re-press queued behind an Ended touch of the same id waits a frame
  s.touches.clear();
  for (auto& c : s.contacts) {
    if (c.endedReported) continue;  // reported Ended in the previous frame: gone now
    if (std::find(seen.begin(), seen.end(), c.id) != seen.end()) {
      kept.push_back(c);
      continue;
    }
    Touch t;
    t.fingerId = c.id;
    t.position = c.position;
    if (!c.beganReported) {
      t.phase = TouchPhase::Began;  // even if already lifted: Ended follows next frame
      c.beganReported = true;
    } else {
      t.deltaPosition = c.position - c.reported;
      if (c.lifted) {
        t.phase = TouchPhase::Ended;
        c.endedReported = true;
      } else {
        t.phase = t.deltaPosition == Vec2{} ? TouchPhase::Stationary : TouchPhase::Moved;
      }
    }
    c.reported = c.position;
    s.touches.push_back(t);
    seen.push_back(c.id);
    kept.push_back(c);
  }
  s.contacts = std::move(kept);

  // Controls: a bound input down now, or gone down since the last frame, holds its control.
  std::vector<ControlState> controls;
  for (const InputBinding& b : bindingTable()) {
    auto in = std::find_if(s.inputs.begin(), s.inputs.end(),
                           [&](const RawInput& r) { return r.name == b.input; });
    if (in == s.inputs.end() || (!in->down && in->presses == 0)) continue;
    ControlState& c = controlStateFor(controls, b.control);
    c.held = true;
    c.presses += in->presses;
    c.value = std::max(c.value, in->down ? in->value : in->peak);  // a flick: its furthest
  }
  for (const std::string& name : s.direct) {
    ControlState& c = controlStateFor(controls, name);
    c.held = true;
    c.value = 1;
    if (!contains(s.directPrevious, name)) ++c.presses;
  }
  s.directPrevious = s.direct;
  for (RawInput& in : s.inputs) {
    in.presses = 0;
    in.peak = 0;
  }
  s.controls = std::move(controls);
  s.heldFrame.clear();
  for (const ControlState& c : s.controls) s.heldFrame.push_back(c.name);
  s.pressedFrame = std::move(s.pressedFed);
  s.pressedFed.clear();
}

void Input::reset() { st() = InputState{}; }

}  // namespace engine
