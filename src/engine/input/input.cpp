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

struct InputState {
  std::vector<Contact> contacts;  // in order of first contact
  std::vector<Touch> touches;     // the current frame
  float gyroRoll = 0;
  bool gyroEnabled = false;
  std::vector<std::string> held;          // fed
  std::vector<std::string> heldFrame;     // snapshot of this frame
  std::vector<std::string> heldPrevious;  // snapshot of the previous frame
  std::vector<std::string> pressed;
};

InputState& st() {
  static InputState s;
  return s;
}

bool contains(const std::vector<std::string>& v, std::string_view name) {
  return std::find(v.begin(), v.end(), name) != v.end();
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
bool Input::controlHeld(std::string_view name) { return contains(st().heldFrame, name); }
bool Input::controlPressed(std::string_view name) { return contains(st().pressed, name); }
const std::vector<std::string>& Input::heldControls() { return st().heldFrame; }
const std::vector<std::string>& Input::pressedControls() { return st().pressed; }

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

void Input::setControlHeld(std::string_view name, bool held) {
  auto& v = st().held;
  auto it = std::find(v.begin(), v.end(), name);
  if (held && it == v.end()) v.emplace_back(name);
  if (!held && it != v.end()) v.erase(it);
}

void Input::releaseAllControls() { st().held.clear(); }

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

  s.heldPrevious = std::move(s.heldFrame);
  s.heldFrame = s.held;
  s.pressed.clear();
  for (const auto& name : s.heldFrame)
    if (!contains(s.heldPrevious, name)) s.pressed.push_back(name);
}

void Input::reset() { st() = InputState{}; }

}  // namespace engine
