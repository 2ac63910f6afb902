/*
 * Places the setup dialog's controls and its open drop-down lists in pixels. The control table is
 * both the lookup source for every id and the order in which controls are painted.
 * SetupControlRect maps a control's dialog units to pixels but shrinks a drop list to its closed
 * box. RoomOf then compares the list's designed height with the free room below and above that box
 * inside the client area. SetupVisibleItems and SetupDropListRect both derive their answers from
 * RoomOf, so they always agree on line count and side.
 */
#include "app/SetupDialogLayout.h"

#include "launcher/LauncherLayout.h"

namespace {

constexpr int32_t kDialogWidthUnits = 371;
constexpr int32_t kDialogHeightUnits = 191;

}  // namespace

// The ids must stay unique: FindSetupControl returns the first match. For drop lists, cy is the
// height of the open list, not of the box.
const SetupControl kSetupControls[kSetupControlCount] = {
    {kSetupOk, SetupControlKind::kDefaultButton, "OK", 304, 20, 50, 14},
    {kSetupCancel, SetupControlKind::kButton, "Cancel", 305, 58, 50, 14},
    {kSetupLanguageGroup, SetupControlKind::kGroupBox, "Language", 15, 6, 154, 39},
    {kSetupLanguages, SetupControlKind::kDropList, "", 28, 20, 128, 88},
    {kSetupConnectionGroup, SetupControlKind::kGroupBox, "Connection", 179, 6, 108, 39},
    {kSetupConnections, SetupControlKind::kDropList, "", 190, 20, 88, 88},
    {kSetupSoundGroup, SetupControlKind::kGroupBox, "Sound", 15, 56, 273, 45},
    {kSetupSoundDevices, SetupControlKind::kDropList, "", 28, 73, 248, 80},
    {kSetupVideoGroup, SetupControlKind::kGroupBox, "Video", 15, 114, 340, 70},
    {kSetupVideoDevices, SetupControlKind::kDropList, "", 28, 129, 194, 64},
    {kSetupModes, SetupControlKind::kDropList, "", 235, 129, 109, 202},
    {kSetupAccelerationGroup, SetupControlKind::kGroupBox, "Hardware Acceleration", 28, 149, 194, 29},
    {kSetupAccelerationText, SetupControlKind::kCentredText, "Hard Acceleration", 84, 161, 94, 12},
    {kSetupDirectXGroup, SetupControlKind::kGroupBox, "DirectX", 235, 149, 109, 28},
    {kSetupDirectXText, SetupControlKind::kCentredText, "DirectX Info", 254, 160, 74, 12},
};

// The client area starts at 0, 0, so its bottom is also its height in pixels.
PixelRect SetupClientRect() { return MapDialogRect(0, 0, kDialogWidthUnits, kDialogHeightUnits); }

const SetupControl* FindSetupControl(int32_t id) {
  for (const SetupControl& c : kSetupControls) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

PixelRect SetupControlRect(int32_t id) {
  const SetupControl* c = FindSetupControl(id);
  // An unknown id gives an empty rectangle rather than failing.
  if (c == nullptr) return {};
  PixelRect r = MapDialogRect(c->x, c->y, c->cx, c->cy);
  // Every closed drop list has the same fixed pixel height, whatever its designed cy.
  if (c->kind == SetupControlKind::kDropList) r.bottom = r.top + kDropListHeight;
  return r;
}

namespace {

// Whole lines that fit below and above the box, and whether the list opens
// above (more room there when the designed list does not fit below).
struct ListRoom {
  int32_t lines;
  bool above;
};

// Returns no lines for an unknown id, a control that is not a drop list, or an empty list.
ListRoom RoomOf(int32_t id, int32_t itemCount) {
  const SetupControl* c = FindSetupControl(id);
  if (c == nullptr || c->kind != SetupControlKind::kDropList || itemCount <= 0) return {0, false};
  const PixelRect box = SetupControlRect(id);
  const PixelRect designed = MapDialogRect(c->x, c->y, c->cx, c->cy);
  const PixelRect client = SetupClientRect();
  // The list's frame takes one pixel above and below its lines.
  const int32_t designedLines = (designed.bottom - box.bottom - 2) / kListItemHeight;
  // Example: with 7 designed lines, 3 items give 3 lines and 20 items give 7. A designed height
  // too small for one line still asks for 1.
  const int32_t wanted = itemCount < designedLines ? itemCount : (designedLines > 0 ? designedLines : 1);
  // Either count can be zero or negative when the box sits at an edge. The caller then gets no
  // list.
  const int32_t below = (client.bottom - box.bottom - 2) / kListItemHeight;
  const int32_t above = (box.top - client.top - 2) / kListItemHeight;
  // The list opens below when the wanted lines fit there, or when below has at least as much room
  // as above. Either way, the count is clipped to the room on the chosen side.
  if (wanted <= below || below >= above) return {wanted < below ? wanted : below, false};
  return {wanted < above ? wanted : above, true};
}

}  // namespace

int32_t SetupVisibleItems(int32_t id, int32_t itemCount) { return RoomOf(id, itemCount).lines; }

PixelRect SetupDropListRect(int32_t id, int32_t itemCount) {
  const ListRoom room = RoomOf(id, itemCount);
  if (room.lines <= 0) return {};
  const PixelRect box = SetupControlRect(id);
  // The 2 adds the frame's top and bottom pixels, so 5 lines take 72 pixels.
  const int32_t height = room.lines * kListItemHeight + 2;
  // An upward list ends exactly at the box's top edge; a downward one starts at its bottom edge.
  if (room.above) return {box.left, box.top - height, box.right, box.top};
  return {box.left, box.bottom, box.right, box.bottom + height};
}
