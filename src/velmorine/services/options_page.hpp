#pragma once
// The options page: a panel over the menu or the race, drawn in the GUI pass, with the player's
// choices in rows: master, music and effects volume, render quality, window size and fullscreen,
// steering type and speed units (the same stored choices as the pause popup's buttons), whether
// the best run's ghost car drives along and whose best run it is (the player's or the board's),
// whether finished missions go up to the leaderboards, the player's name, the keys of each race
// action, "Reset keys" and "Back". Every change is stored at once (see PlayerOptions,
// QualityManager, GameSettings and KeyBindings) and so restored at the next start.
//
// Played by touch or mouse (the < and > beside a value step it, a tap on the value steps it on or
// starts a key change, a tap outside the rows does nothing) and by the menu controls: up and down
// choose a row, left and right step its value, Enter steps it on or starts a key change (the next
// key pressed becomes the action's one key; Esc keeps the old keys), Esc or "Back" closes the
// page. Enter on the name row starts typing it (letters, digits, '-', '.', spaces; Backspace
// deletes): Enter stores a valid name or shows why it is not, Esc keeps the old one. While it is
// open, and in the frame it closes, it takes all input: nothing under it reacts (see
// screenOverlayTakesInput).
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/gui/gui.hpp"

namespace velmorine {

class OptionsPage : public engine::Component {
 public:
  // The page of the active scene, or null.
  static OptionsPage* inScene();

  struct Row {
    std::string label;
    std::string value;
    bool steps = false;  // has < and > (else a tap or Enter acts)
  };

  void open();
  void close();
  bool isOpen() const { return open_; }
  // Open, or closed in this very frame.
  bool takesInput() const;
  // The key row waiting for a key, or -1.
  int capturing() const { return capturing_; }
  // The name is being typed.
  bool naming() const { return naming_; }

  int selected() const { return selected_; }
  void select(int row);
  // The rows as they read now.
  std::vector<Row> rows() const;
  // Steps the row's value back (-1) or on (+1); rows without steps ignore it.
  void step(int row, int direction);
  // Enter or a tap on the row: steps a value on, starts a key change, resets the keys, or closes.
  void activate(int row);

  // Where the rows are drawn for a screen size (pixels, top-left origin): the whole panel, and
  // per row its label, value, and the < and > boxes (empty rects for rows without steps).
  struct RowRects {
    engine::Rect label, value, less, more;
  };
  static engine::Rect panelRect(float screenW, float screenH, int rowCount);
  static std::vector<RowRects> layout(float screenW, float screenH, int rowCount);

  void awake() override;
  void update() override;
  void onGui() override;

 private:
  enum class Kind { Value, Key, Name, Close };
  struct Action {
    Row row;
    std::function<void(int)> step;  // -1 / +1
    std::function<void()> act;
    Kind kind = Kind::Value;
    std::string control;  // Key: the action's control
  };
  std::vector<Action> actions() const;
  void readKeys();
  void readTouches();
  void finishCapture();
  void readName();
  bool open_ = false;
  long closedInFrame_ = -1;
  long openedInFrame_ = -1;
  int selected_ = 0;
  int capturing_ = -1;
  long captureFrom_ = -1;
  bool naming_ = false;
  std::string typed_, nameProblem_;
};

// True while an overlay covers the screen and its input: an ad (and the frame a tap or key closed
// it), the rating prompt, or the options page. The menu, the race controls and the popups ignore
// touches and keys meanwhile.
bool screenOverlayTakesInput();

}  // namespace velmorine
