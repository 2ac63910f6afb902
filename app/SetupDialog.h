#pragma once
// The setup dialog: five drop lists (language, connection, sound device,
// video device, screen mode), the device's acceleration text, the renderer
// text, and OK / Cancel, over the setup's state (SetupData).
//
// What the dialog does is what its procedure always did: at start it stores
// the current language, labels its groups in that language and fills the
// lists; a choice in a list changes the setup's choice (a new video device
// also rebuilds the mode list; a language relabels the groups); OK saves the
// settings and sets both device flags to 1; Cancel ends the dialog so that
// the program stops; the close box ends it without saving, and the game
// starts on the settings as written before the dialog.
//
// The dialog is drawn in software (Paint) and driven by its window's
// pointer and key input in client pixels: a press on a list opens it, a
// press on one of its lines chooses that line, a press elsewhere closes it;
// a button acts when it is released over the button it was pressed on;
// Return is OK (or chooses the marked line of an open list), Escape closes
// an open list, the arrow keys move through it and the wheel scrolls it.
#include <cstdint>
#include <string>
#include <vector>

#include "app/SetupDialogLayout.h"
#include "launcher/CanvasFont.h"
#include "launcher/PixelCanvas.h"

class SetupData;

// Notification codes of a command.
constexpr int32_t kButtonClicked = 0;    // BN_CLICKED
constexpr int32_t kListSelectionOk = 9;  // CBN_SELENDOK

// One drop list: its lines, each line's item data, the selected line.
struct SetupListBox {
  int32_t id = 0;
  std::vector<std::string> texts;
  std::vector<int32_t> data;
  int32_t selected = -1;
  int32_t Count() const { return static_cast<int32_t>(texts.size()); }
  void Clear() {
    texts.clear();
    data.clear();
    selected = -1;
  }
  void Add(const char* text, int32_t itemData, bool select) {
    if (select) selected = Count();
    texts.emplace_back(text != nullptr ? text : "");
    data.push_back(itemData);
  }
};

// The dialog font, relative to the game's folder.
inline constexpr const char* kSetupFont = "fonts/MSSansSerif13";

class SetupDialog {
public:
  enum class Ending : int32_t { kNone, kOk, kCancel, kClosed };

  explicit SetupDialog(SetupData& data);

  // WM_INITDIALOG: the language, the group labels and the lists.
  void InitDialog();
  // Reads the dialog's font (InitDialog reads kSetupFont from the game's
  // folder when none was read); without one the texts are not drawn.
  bool LoadFont(const char* baseName, int openKind) { return font_.Load(baseName, openKind); }
  // Empties and fills the five lists and the two texts.
  void FillLists();
  // Labels the groups with the current language's texts.
  void RelabelGroups();
  // WM_COMMAND: a button's click, or a list's choice of position. Returns
  // what the procedure returns (1 handled, 0 not).
  int32_t Command(int32_t id, int32_t notification, int32_t position = -1);
  // WM_CLOSE: ends the dialog without saving.
  void Close();
  // A signal asking the program to end while the dialog is open: the dialog
  // ends as Cancel ends it, so the program ends (and the dialog comes back
  // at the next start).
  void Abandon();

  // Input, in client pixels.
  void MouseDown(int32_t x, int32_t y);
  void MouseUp(int32_t x, int32_t y);
  void MouseMove(int32_t x, int32_t y);
  // Wheel notches (positive away from the user: scroll up).
  void Wheel(int32_t notches);
  void KeyDown(uint32_t virtualKey);

  // Draws the whole dialog.
  void Paint(PixelCanvas& canvas) const;
  bool NeedsPaint() const { return needsPaint_; }
  void Invalidate() { needsPaint_ = true; }
  void Painted() { needsPaint_ = false; }

  Ending GetEnding() const { return ending_; }
  bool Ended() const { return ending_ != Ending::kNone; }
  SetupData& Data() { return data_; }
  const SetupListBox* List(int32_t id) const;
  // The current text of a group box, a centred text or a button.
  const char* ControlText(int32_t id) const;
  // The open list's id, 0 when none; its first visible line and marked line.
  int32_t OpenList() const { return openList_; }
  int32_t OpenListTop() const { return listTop_; }
  int32_t HotItem() const { return hotItem_; }
  // The button held down, 0 when none.
  int32_t PressedButton() const { return pressed_; }
  // Where a line of the open list is drawn; empty when the list is closed
  // or the line is scrolled out of view.
  PixelRect ItemRect(int32_t listId, int32_t position) const;

private:
  SetupListBox* MutableList(int32_t id);
  void SetText(int32_t id, const char* text);
  void OpenDropList(int32_t id);
  void CloseDropList();
  void ChooseItem(int32_t position);
  void ScrollTo(int32_t position);
  int32_t ItemAt(int32_t x, int32_t y) const;
  void End(Ending ending);

  void PaintControl(PixelCanvas& canvas, const SetupControl& control) const;
  void PaintDropList(PixelCanvas& canvas, const SetupControl& control) const;
  void PaintOpenList(PixelCanvas& canvas) const;

  SetupData& data_;
  SetupListBox lists_[5];
  std::string texts_[kSetupControlCount];
  Ending ending_ = Ending::kNone;
  bool needsPaint_ = true;
  int32_t openList_ = 0;
  int32_t listTop_ = 0;
  int32_t hotItem_ = -1;
  int32_t pressed_ = 0;
  bool pressedInside_ = false;
  // The dialog's font ("MS Sans Serif" 8), read by InitDialog from the
  // game's folder.
  CanvasFont font_;
};
