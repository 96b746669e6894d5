/*
 * Builds the option rows afresh from the current settings whenever they are needed, and runs
 * drawing, touch and keyboard from that one list. actions() pairs a row's text with the closure
 * that changes its setting; rows() keeps the text, while step() and activate() run the closures.
 * In a frame, update() reads a tap first and the keys after it, and onGui() draws with the same
 * layout() that taps are tested against. Rows are known by index alone, so selected_ and
 * capturing_ rely on the number and order of rows staying the same between calls.
 */
#include "velmorine/services/options_page.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/boards/board_names.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/platform/display.hpp"
#include "velmorine/catalogue/game_settings.hpp"
#include "velmorine/catalogue/key_bindings.hpp"
#include "velmorine/services/player_options.hpp"
#include "velmorine/services/popup_presenters.hpp"
#include "velmorine/services/quality_manager.hpp"

namespace velmorine {
namespace {

constexpr float kVolumeStep = 0.1f;
constexpr float kTitleHeight = 56;
constexpr float kMaxRowHeight = 40;
constexpr float kArrowWidth = 30;
constexpr float kPad = 14;
constexpr float kTwoColumnWidth = 700;  // narrower panels list every row in one column
constexpr int kDepth = -80;

struct Size {
  int w, h;
};
// The window sizes offered, in order; the current size is offered too when it is not one of them.
constexpr Size kWindowSizes[] = {{800, 600},  {1024, 768},  {1152, 720},  {1280, 720}, {1280, 800},
                                 {1600, 900}, {1920, 1080}, {2560, 1080}, {720, 1280}};

// Rounds to the nearest whole percent: 0.756 reads "76%".
std::string percent(float v) { return std::to_string(int(std::lround(v * 100))) + "%"; }

float stepped(float v, int direction) {
  const float s = std::round(v / kVolumeStep + direction) * kVolumeStep;
  return std::clamp(s, 0.0f, 1.0f);
}

// Wraps at both ends. The second % is needed because C++ remainders can be negative: from index 0
// of 5, a step of -1 gives -1, then -1 + 5 = 4. A current value missing from the list counts as
// index 0. The list must not be empty, or % would divide by zero.
template <class T>
T cycled(const std::vector<T>& options, const T& current, int direction) {
  auto it = std::find(options.begin(), options.end(), current);
  const int n = static_cast<int>(options.size());
  const int i = it == options.end() ? 0 : static_cast<int>(it - options.begin());
  return options[static_cast<std::size_t>(((i + direction) % n + n) % n)];
}

std::string keyList(const std::vector<std::string>& keys) {
  // Not an empty string: onGui() draws a row with an empty value as one wide button.
  if (keys.empty()) return "(none)";
  std::string out;
  for (const std::string& k : keys) out += (out.empty() ? "" : ", ") + k;
  return out;
}

bool inside(engine::Rect r, engine::Vec2 p) {
  // The width test keeps an empty rect from catching a tap that falls exactly on its corner.
  return r.w > 0 && p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h;
}

// The first touch that began this frame, in GUI coordinates (top-left origin).
bool tapThisFrame(engine::Vec2& gui) {
  for (int i = 0; i < engine::Input::touchCount(); ++i) {
    const engine::Touch t = engine::Input::touch(i);
    if (t.phase != engine::TouchPhase::Began) continue;
    // Touches count y from the bottom, the GUI from the top: on a screen 720 high, y = 700 becomes
    // 20.
    gui = {t.position.x, float(engine::Engine::instance().screenHeight()) - t.position.y};
    return true;
  }
  return false;
}

}  // namespace

OptionsPage* OptionsPage::inScene() {
  return engine::Engine::instance().activeScene().findComponent<OptionsPage>();
}

void OptionsPage::awake() { open_ = false; }

// Opening an open page changes nothing, so a name being typed survives. The row selected last time
// stays selected.
void OptionsPage::open() {
  if (open_) return;
  open_ = true;
  openedInFrame_ = engine::Time::frameCount();
  capturing_ = -1;
  naming_ = false;
}

// Drops a pending key change or a half-typed name without storing it; both are stored only when
// they are completed.
void OptionsPage::close() {
  if (!open_) return;
  open_ = false;
  capturing_ = -1;
  naming_ = false;
  closedInFrame_ = engine::Time::frameCount();
}

// The closing frame counts too, because code updated later in that frame would still see the key
// or tap that closed the page.
bool OptionsPage::takesInput() const {
  return open_ || closedInFrame_ == engine::Time::frameCount();
}

void OptionsPage::select(int row) {
  const int n = static_cast<int>(actions().size());
  // There are fixed rows in the list, so n - 1 is never negative and the clamp range is valid.
  selected_ = std::clamp(row, 0, n - 1);
}

// The closures hold copies of the values read here, so a list is good for one step only: stepping
// a toggle twice from the same list would set the same value twice. step() and activate()
// therefore build a new one per call.
std::vector<OptionsPage::Action> OptionsPage::actions() const {
  using CT = GameSettings::controlType;
  using SU = GameSettings::speedUnits;
  using Q = QualityManager::QualityMode;
  std::vector<Action> out;
  // A row whose value steps back and on (or, with no step, shows a value only).
  auto add = [&out](Row row, std::function<void(int)> step) {
    Action a;
    a.row = std::move(row);
    a.step = std::move(step);
    out.push_back(std::move(a));
  };
  // get is called once for the text and again inside the closure, so a volume steps from its value
  // at that moment.
  auto volume = [&](const char* label, float (*get)(), void (*set)(float)) {
    add({label, percent(get()), true}, [get, set](int d) { set(stepped(get(), d)); });
  };
  volume("Master volume", &PlayerOptions::masterVolume, &PlayerOptions::setMasterVolume);
  volume("Music volume", &PlayerOptions::musicVolume, &PlayerOptions::setMusicVolume);
  volume("Effects volume", &PlayerOptions::effectsVolume, &PlayerOptions::setEffectsVolume);

  const std::vector<int> qualities = {0, 1, 2, 3, 4};  // 0: chosen by the frame rate
  const auto chosen = QualityManager::chosenMode();
  // Mode numbers 1 to 4 share the list with 0 for AUTO, so the casts both ways rely on the modes
  // having those values.
  const int quality = chosen ? static_cast<int>(*chosen) : 0;
  add({"Quality", quality ? QualityManager::name(*chosen) : "AUTO", true},
      [qualities, quality](int d) {
        const int q = cycled(qualities, quality, d);
        QualityManager::setChosenMode(q ? std::optional<Q>(static_cast<Q>(q)) : std::nullopt);
      });

  if (engine::Display::available()) {
    int w = 0, h = 0;
    engine::Display::windowSize(w, h);
    // Width and height are packed into one number so cycled() can compare sizes: 1280 x 720 is
    // 12800720, and / and % by 10000 take it apart again. Heights must stay below 10000.
    std::vector<int> sizes;  // w * 10000 + h, in the offered order
    for (const Size& s : kWindowSizes) sizes.push_back(s.w * 10000 + s.h);
    const int current = w * 10000 + h;
    // An unlisted size goes last, so stepping on from it wraps to 800 x 600 and stepping back
    // gives 720 x 1280.
    if (std::find(sizes.begin(), sizes.end(), current) == sizes.end()) sizes.push_back(current);
    add({"Window size", std::to_string(w) + " x " + std::to_string(h), true},
        [sizes, current](int d) {
          const int s = cycled(sizes, current, d);
          PlayerOptions::setWindowSize(s / 10000, s % 10000);
        });
    const bool full = engine::Display::fullscreen();
    add({"Fullscreen", full ? "ON" : "OFF", true},
        [full](int) { PlayerOptions::setFullscreen(!full); });
  } else {
    // Without a window the same two rows stand here with no closure, which keeps the indices of
    // the rows below unchanged; step() and activate() do nothing on them.
    add({"Window size", "(no window)", false}, {});
    add({"Fullscreen", "(no window)", false}, {});
  }

  const std::vector<CT> types = {CT::LRButtons, CT::SWheel, CT::Gyro};
  const CT type = GameSettings::getControlType();
  add({"Steering",
       type == CT::SWheel ? "WHEEL"
       : type == CT::Gyro ? "TILT"
                          : "BUTTONS",
       true},
      [types, type](int d) { GameSettings::setControlType(cycled(types, type, d)); });
  const SU units = GameSettings::getSpeedUnits();
  add({"Speed units", units == SU::MPH ? "MPH" : "KM/H", true},
      [units](int) { GameSettings::setSpeedUnits(units == SU::MPH ? SU::KMH : SU::MPH); });
  // A two-way choice ignores the direction: stepping back or on both flip it.
  const bool ghost = PlayerOptions::ghostShown();
  add({"Ghost car", ghost ? "ON" : "OFF", true},
      [ghost](int) { PlayerOptions::setGhostShown(!ghost); });
  const bool boardGhost = PlayerOptions::ghostFromBoard();
  add({"Ghost of", boardGhost ? "BOARD'S BEST" : "MY BEST", true},
      [boardGhost](int) { PlayerOptions::setGhostFromBoard(!boardGhost); });
  const bool boards = PlayerOptions::boardsEnabled();
  add({"Leaderboards", boards ? "ON" : "OFF", true},
      [boards](int) { PlayerOptions::setBoardsEnabled(!boards); });
  Action name;
  name.kind = Kind::Name;
  name.row = {"Player name", PlayerOptions::playerName(), false};
  // Shows the text typed so far with "_" as its cursor, followed by the reason the last Enter was
  // refused, if there is one.
  if (naming_) name.row.value = typed_ + "_" + (nameProblem_.empty() ? "" : "  " + nameProblem_);
  out.push_back(std::move(name));

  out.push_back({{"Back", "", false}, {}, {}, Kind::Close, {}});
  for (const KeyAction& a : KeyBindings::actions()) {
    // out.size() is the index this row is about to get, the same number activate() stored in
    // capturing_.
    const bool waiting = capturing_ == static_cast<int>(out.size());
    const std::string keys = waiting ? "press a key..." : keyList(KeyBindings::keysFor(a.control));
    out.push_back({{a.label, keys, false}, {}, {}, Kind::Key, a.control});
  }
  // Set as act rather than step, so left and right cannot reset the keys; it takes Enter or a tap.
  out.push_back(
      {{"Reset keys", "", false}, {}, [] { KeyBindings::resetToDefaults(); }, Kind::Value, {}});
  return out;
}

std::vector<OptionsPage::Row> OptionsPage::rows() const {
  std::vector<Row> out;
  for (const Action& a : actions()) out.push_back(a.row);
  return out;
}

void OptionsPage::step(int row, int direction) {
  const auto list = actions();
  if (row < 0 || row >= static_cast<int>(list.size())) return;
  if (list[static_cast<std::size_t>(row)].step) list[static_cast<std::size_t>(row)].step(direction);
}

// The kinds with their own behaviour are tested first; what is left either steps on or runs its
// act. A volume already at 100% stays there, since stepping on does not wrap it.
void OptionsPage::activate(int row) {
  const auto list = actions();
  if (row < 0 || row >= static_cast<int>(list.size())) return;
  const Action& a = list[static_cast<std::size_t>(row)];
  if (a.kind == Kind::Close) {
    close();
  } else if (a.kind == Kind::Name) {
    naming_ = true;  // typed from the next frame on
    typed_ = PlayerOptions::playerName();
    nameProblem_.clear();
    // The Enter that chose the row is still among this frame's pressed inputs; waiting a frame
    // keeps it from ending the typing at once.
    captureFrom_ = engine::Time::frameCount() + 1;
  } else if (a.kind == Kind::Key) {
    capturing_ = row;  // the next key pressed, from the next frame on
    captureFrom_ = engine::Time::frameCount() + 1;
  } else if (a.step) {
    a.step(+1);
  } else if (a.act) {
    a.act();
  }
}

// Takes the first pressed input that is not a gamepad button and ends the capture. Escape ends it
// with the old keys kept; with nothing usable pressed, the row goes on waiting.
void OptionsPage::finishCapture() {
  const auto list = actions();
  const std::string control = list[static_cast<std::size_t>(capturing_)].control;
  for (const std::string& input : engine::Input::pressedInputs()) {
    if (input.rfind("Pad:", 0) == 0) continue;  // the gamepad's buttons are fixed
    if (input != "Escape") KeyBindings::setKey(control, input);
    capturing_ = -1;
    return;
  }
}

// Handles this frame's inputs in order; Escape or Enter ends the loop, so anything after it in the
// same frame is dropped.
void OptionsPage::readName() {
  for (const std::string& input : engine::Input::pressedInputs()) {
    if (input == "Escape") {
      naming_ = false;
      return;
    }
    if (input == "Return" || input == "Keypad Enter") {
      // An empty problem means the name was stored. Otherwise typing goes on with the text kept,
      // so the player can correct it.
      nameProblem_ = PlayerOptions::setPlayerName(typed_);
      naming_ = !nameProblem_.empty();
      return;
    }
    if (input == "Backspace") {
      if (!typed_.empty()) typed_.pop_back();
    } else if (typed_.size() < engine::kMaxPlayerNameLength) {
      // Letters and digits arrive as one-character names; longer names belong to special keys and
      // must not be typed out. The cast is needed because isalnum is undefined for negative char
      // values.
      const bool letterOrDigit =
          input.size() == 1 && std::isalnum(static_cast<unsigned char>(input[0]));
      if (letterOrDigit || input == "-" || input == ".") typed_ += input;
      if (input == "Space") typed_ += ' ';
    }
  }
}

// Typing and key capture return early, so arrows, Enter and Esc do not also work the menu while
// they last.
void OptionsPage::readKeys() {
  using engine::Input;
  if (naming_) {
    if (engine::Time::frameCount() >= captureFrom_) readName();
    return;
  }
  if (capturing_ >= 0) {
    if (engine::Time::frameCount() >= captureFrom_) finishCapture();
    return;
  }
  const int n = static_cast<int>(rows().size());
  // Several presses in one frame all count, and the selection stops at the first and last row.
  selected_ = std::clamp(selected_ - Input::controlPresses(KeyBindings::kMenuUp) +
                             Input::controlPresses(KeyBindings::kMenuDown),
                         0, n - 1);
  for (int i = Input::controlPresses(KeyBindings::kMenuLeft); i > 0; --i) step(selected_, -1);
  for (int i = Input::controlPresses(KeyBindings::kMenuRight); i > 0; --i) step(selected_, +1);
  if (Input::controlPressed(KeyBindings::kMenuPress)) activate(selected_);
  // activate() may have closed the page already through "Back".
  if (open_ && Input::controlPressed(KeyBindings::kMenuBack)) close();
}

void OptionsPage::readTouches() {
  engine::Vec2 p;
  if (naming_ || !tapThisFrame(p)) return;  // a name is ended by Enter or Esc
  auto& e = engine::Engine::instance();
  const auto rects =
      layout(float(e.screenWidth()), float(e.screenHeight()), static_cast<int>(rows().size()));
  const auto list = rows();
  for (int i = 0; i < static_cast<int>(rects.size()); ++i) {
    const RowRects& r = rects[static_cast<std::size_t>(i)];
    // layout() gives each row < and > boxes, so this flag decides whether they react.
    const bool steps = list[static_cast<std::size_t>(i)].steps;
    if (steps && inside(r.less, p)) {
      selected_ = i;
      step(i, -1);
      return;
    }
    if (steps && inside(r.more, p)) {
      selected_ = i;
      step(i, +1);
      return;
    }
    // From the label's left edge to the right edge of the > box, the same area onGui() draws for a
    // row without a value.
    const engine::Rect whole{r.label.x, r.label.y, r.more.x + r.more.w - r.label.x, r.label.h};
    if (inside(whole, p)) {
      selected_ = i;
      // While a key is awaited, a tap on a row only moves the selection and the capture goes on.
      if (capturing_ < 0) activate(i);
      return;
    }
  }
}

void OptionsPage::update() {
  // Runs with the page closed too, so a fullscreen change made during play is stored.
  PlayerOptions::rememberDisplay();
  // Skipping the opening frame keeps the tap or key that opened the page from acting on it as
  // well.
  if (!open_ || engine::Time::frameCount() == openedInFrame_) return;
  if (InterstitialPresenter::isShowing()) return;
  readTouches();
  // A tap on "Back" may just have closed the page.
  if (open_) readKeys();
}

// Centres the panel and fits it to its rows, up to 94% of the screen. With 20 rows at 1280 x 720
// it is 920 wide, has 10 rows per column and is 56 + 400 + 28 = 484 high.
engine::Rect OptionsPage::panelRect(float w, float h, int rowCount) {
  const float pw = std::min(w * 0.94f, 920.0f);
  const int perColumn = pw >= kTwoColumnWidth ? (rowCount + 1) / 2 : rowCount;
  const float ph = std::min(h * 0.94f, kTitleHeight + float(perColumn) * kMaxRowHeight + 2 * kPad);
  return {(w - pw) / 2, (h - ph) / 2, pw, ph};
}

std::vector<OptionsPage::RowRects> OptionsPage::layout(float w, float h, int rowCount) {
  const engine::Rect panel = panelRect(w, h, rowCount);
  const bool twoColumns = panel.w >= kTwoColumnWidth;
  const int perColumn = twoColumns ? (rowCount + 1) / 2 : rowCount;
  const float pad = kPad;
  // Rows shrink when the panel was cut to the screen height: 20 rows at 1280 x 400 give a panel
  // 376 high and rows of (376 - 56 - 14) / 10 = 30.6.
  const float rowH = std::min(kMaxRowHeight, (panel.h - kTitleHeight - pad) / float(perColumn));
  const float colW = twoColumns ? (panel.w - 3 * pad) / 2 : panel.w - 2 * pad;
  std::vector<RowRects> out;
  for (int i = 0; i < rowCount; ++i) {
    const int col = i / perColumn, line = i % perColumn;
    const float x = panel.x + pad + float(col) * (colW + pad);
    const float y = panel.y + kTitleHeight + float(line) * rowH;
    const float labelW = colW * 0.44f;
    RowRects r;
    r.label = {x, y + 2, labelW, rowH - 4};
    const float vx = x + labelW, vw = colW - labelW;
    r.less = {vx, y + 2, kArrowWidth, rowH - 4};
    r.more = {vx + vw - kArrowWidth, y + 2, kArrowWidth, rowH - 4};
    r.value = {vx + kArrowWidth + 4, y + 2, vw - 2 * kArrowWidth - 8, rowH - 4};
    out.push_back(r);
  }
  return out;
}

void OptionsPage::onGui() {
  if (!open_) return;
  auto& e = engine::Engine::instance();
  const float w = float(e.screenWidth()), h = float(e.screenHeight());
  const auto list = rows();
  const auto rects = layout(w, h, static_cast<int>(list.size()));
  const engine::Rect panel = panelRect(w, h, static_cast<int>(list.size()));
  engine::Gui::setSkin(engine::GuiSkin::load("options"));
  engine::Gui::setDepth(kDepth);
  engine::Gui::box(panel, "");
  engine::Gui::setDepth(kDepth - 1);
  engine::Gui::label({panel.x, panel.y + 8, panel.w, kTitleHeight - 16}, "OPTIONS", "title");
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Row& row = list[i];
    const RowRects& r = rects[i];
    const bool chosen = static_cast<int>(i) == selected_;
    engine::Gui::setSkin(engine::GuiSkin::load(chosen ? "options_selected" : "options"));
    if (row.value.empty()) {  // an action: the whole row is its button
      engine::Gui::box({r.label.x, r.label.y, r.more.x + r.more.w - r.label.x, r.label.h},
                       row.label);
      continue;
    }
    engine::Gui::label(r.label, row.label, "row");
    engine::Gui::box(r.value, row.value);
    if (row.steps) {
      engine::Gui::box(r.less, "<");
      engine::Gui::box(r.more, ">");
    }
  }
}

bool screenOverlayTakesInput() {
  if (InterstitialPresenter::isShowing() || InterstitialPresenter::tapClosedThisFrame() ||
      RatePromptPresenter::isShowing())
    return true;
  const OptionsPage* page = OptionsPage::inScene();
  return page && page->takesInput();
}

}  // namespace velmorine
