#pragma once
// The setup dialog's controls: their ids, kinds, default texts and places,
// given in dialog units as the dialog was designed ("Zandrel Setup", 371 x
// 191 units, font "MS Sans Serif" 8) and turned into pixels with the same
// base units as the launcher (6 x 13 pixels).
#include <cstdint>

#include "launcher/PixelCanvas.h"

enum SetupControlId : int32_t {
  kSetupOk = 1001,
  kSetupCancel = 1002,
  kSetupVideoDevices = 1003,
  kSetupModes = 1004,
  kSetupSoundDevices = 1005,
  kSetupLanguages = 1006,
  kSetupConnections = 1007,
  kSetupAccelerationText = 1008,
  kSetupDirectXText = 1009,
  kSetupLanguageGroup = 1010,
  kSetupConnectionGroup = 1011,
  kSetupSoundGroup = 1012,
  kSetupVideoGroup = 1013,
  kSetupAccelerationGroup = 1014,
  kSetupDirectXGroup = 1015,
};

enum class SetupControlKind : int32_t {
  kDefaultButton,
  kButton,
  kGroupBox,
  kDropList,
  kCentredText,
};

struct SetupControl {
  int32_t id;
  SetupControlKind kind;
  const char* text;
  // Dialog units; for a drop list the height is that of the open list.
  int32_t x, y, cx, cy;
};

constexpr int32_t kSetupControlCount = 15;
extern const SetupControl kSetupControls[kSetupControlCount];
constexpr const char* kSetupCaption = "Zandrel Setup";

// Pixels of a closed drop list and of one line of its open list.
constexpr int32_t kDropListHeight = 21;
constexpr int32_t kListItemHeight = 14;
// Width of a drop list's arrow button.
constexpr int32_t kDropArrowWidth = 17;

// The dialog's client area in pixels, from 0, 0.
PixelRect SetupClientRect();
// The control of an id, null for other ids.
const SetupControl* FindSetupControl(int32_t id);
// The control's rectangle in pixels; for a drop list the closed box.
PixelRect SetupControlRect(int32_t id);
// A drop list's open list below its box: at most the designed height and
// never past the dialog's bottom edge, whole lines only; itemCount lines
// when they fit.
PixelRect SetupDropListRect(int32_t id, int32_t itemCount);
// Lines of the open list that are visible at once.
int32_t SetupVisibleItems(int32_t id, int32_t itemCount);
