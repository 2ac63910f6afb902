// The setup dialog's behaviour: its start, its lists, its commands and the
// input that drives its controls. The drawing is in SetupDialogPaint.cpp.
#include "app/SetupDialog.h"

#include "app/DeviceInitFlags.h"
#include "app/SetupData.h"

namespace {

// The order of lists_, which are looked up by id and not by position.
constexpr int32_t kListIds[5] = {kSetupVideoDevices, kSetupModes, kSetupSoundDevices, kSetupLanguages,
                                 kSetupConnections};

// The group boxes and the Local_Strings texts that label them.
struct GroupText {
  int32_t id;
  int32_t textKey;
};
// The dialog's group boxes paired with the Local_Strings keys that RelabelGroups reads.
constexpr GroupText kGroupTexts[] = {
    {kSetupLanguageGroup, 1929}, {kSetupConnectionGroup, 1930}, {kSetupSoundGroup, 1099},
    {kSetupVideoGroup, 1931},    {kSetupAccelerationGroup, 1932},
};

// The virtual-key codes that KeyDown compares.
constexpr uint32_t kKeyReturn = 0x0D;
constexpr uint32_t kKeyEscape = 0x1B;
constexpr uint32_t kKeyUp = 0x26;
constexpr uint32_t kKeyDown = 0x28;

// Linear search of kSetupControls. For an unknown id the result is -1: ControlText then gives "",
// and SetText drops the text but still asks for a repaint.
int32_t ControlIndex(int32_t id) {
  for (int32_t i = 0; i < kSetupControlCount; ++i) {
    if (kSetupControls[i].id == id) return i;
  }
  return -1;
}

}  // namespace

// texts_ starts from each control's static text. data must outlive the dialog, which keeps only a
// reference to it.
SetupDialog::SetupDialog(SetupData& data) : data_(data) {
  for (int32_t i = 0; i < 5; ++i) lists_[i].id = kListIds[i];
  for (int32_t i = 0; i < kSetupControlCount; ++i) texts_[i] = kSetupControls[i].text;
}

SetupListBox* SetupDialog::MutableList(int32_t id) {
  for (SetupListBox& list : lists_) {
    if (list.id == id) return &list;
  }
  return nullptr;
}

const SetupListBox* SetupDialog::List(int32_t id) const {
  for (const SetupListBox& list : lists_) {
    if (list.id == id) return &list;
  }
  return nullptr;
}

const char* SetupDialog::ControlText(int32_t id) const {
  const int32_t i = ControlIndex(id);
  return i >= 0 ? texts_[i].c_str() : "";
}

void SetupDialog::SetText(int32_t id, const char* text) {
  const int32_t i = ControlIndex(id);
  if (i >= 0) texts_[i] = text != nullptr ? text : "";
  needsPaint_ = true;
}

void SetupDialog::InitDialog() {
  // kSetupFont is read only when no font was loaded through LoadFont.
  if (!font_.Loaded()) font_.Load(kSetupFont, 1);
  // The current language's key is written to Options; StoreLanguage does nothing when the index is
  // out of range, such as -1.
  data_.StoreLanguage(data_.CurrentLanguage());
  RelabelGroups();
  FillLists();
}

void SetupDialog::RelabelGroups() {
  const int32_t language = data_.CurrentLanguage();
  for (const GroupText& g : kGroupTexts) {
    // A language without that text keeps the caption it has.
    const char* text = data_.LanguageText(language, g.textKey);
    if (text[0] != '\0') SetText(g.id, text);
  }
}

void SetupDialog::FillLists() {
  // An open list is closed first, because hotItem_ and listTop_ index lines that are about to be
  // cleared.
  CloseDropList();
  for (SetupListBox& list : lists_) list.Clear();
  SetText(kSetupDirectXText, data_.DxVersion() == 1 ? "DirectX 7" : "DirectX 8");
  SetupListBox* videos = MutableList(kSetupVideoDevices);
  for (int32_t i = 0; i < data_.VideoCount(); ++i) {
    // Unusable devices are skipped, so a line's position can differ from its device index; the
    // item data keeps the index. Example: device 0 unusable, device 1 usable gives position 0 with
    // data 1.
    if (!data_.IsDeviceUsable(i)) continue;
    const bool current = i == data_.CurrentDevice();
    videos->Add(data_.GetDeviceName(i), i, current);
    // The acceleration text changes only when the current device is listed; otherwise it keeps its
    // last text.
    if (current) SetText(kSetupAccelerationText, data_.GetDeviceInfo(i));
  }
  SetupListBox* sounds = MutableList(kSetupSoundDevices);
  for (int32_t i = 0; i < data_.SoundCount(); ++i) sounds->Add(data_.GetSoundDevice(i), i, i == data_.CurrentSound());
  SetupListBox* modes = MutableList(kSetupModes);
  // For modes, sounds and connections, a line's position equals its index, so Command passes the
  // position on unchanged.
  for (int32_t i = 0; i < data_.ModeCount(); ++i) modes->Add(data_.GetModeName(i), i, i == data_.CurrentMode());
  SetupListBox* languages = MutableList(kSetupLanguages);
  for (int32_t i = 0; i < data_.LanguageCount(); ++i) {
    // Language lines carry their key as item data, but Command passes the position.
    languages->Add(data_.GetLanguageName(i), data_.GetLanguageKey(i), i == data_.CurrentLanguage());
  }
  SetupListBox* connections = MutableList(kSetupConnections);
  for (int32_t i = 0; i < data_.ConnectionCount(); ++i) {
    connections->Add(data_.GetConnectionName(i), i, i == data_.CurrentConnection());
  }
  needsPaint_ = true;
}

int32_t SetupDialog::Command(int32_t id, int32_t notification, int32_t position) {
  if (Ended()) return 0;
  // OK saves, sets both device flags to 1, ends as kOk and reports the command handled.
  if (notification == kButtonClicked && id == kSetupOk) {
    data_.Save();
    SetSoundDeviceInit(data_.GetDatabase(), 1);
    SetGraphicDeviceInit(data_.GetDatabase(), 1);
    End(Ending::kOk);
    return 1;
  }
  if (notification == kButtonClicked && id == kSetupCancel) {
    End(Ending::kCancel);
    return 1;
  }
  // From here on only a list choice with a valid position is handled; any other position returns 0
  // with nothing changed.
  if (notification != kListSelectionOk) return 0;
  SetupListBox* list = MutableList(id);
  if (list == nullptr || position < 0 || position >= list->Count()) return 0;
  list->selected = position;
  needsPaint_ = true;
  switch (id) {
    case kSetupVideoDevices:
      // The item data gives the device index, because unusable devices are not listed. The new
      // device needs a new renderer and its own mode list, and refilling the lists shows that
      // list.
      data_.SelectVideoDevice(list->data[size_t(position)]);
      data_.ReplaceEnumerationRenderer();
      data_.BuildModeList();
      FillLists();
      return 1;
    case kSetupModes:
      // Returns 0 even though the choice is applied.
      data_.SelectMode(position);
      data_.StoreMode(position);
      return 0;
    case kSetupSoundDevices:
      data_.SelectSoundDevice(position);
      data_.StoreSoundDevice(position);
      // Every list is refilled, not only the sound list.
      FillLists();
      return 1;
    case kSetupLanguages:
      // The groups are relabelled only when the language actually changed.
      if (data_.SelectLanguage(position)) RelabelGroups();
      return 0;
    case kSetupConnections:
      data_.SelectConnection(position);
      return 0;
    default:
      return 0;
  }
}

// Close and Abandon do nothing once the dialog has ended, so the first ending stands.
void SetupDialog::Close() {
  if (!Ended()) End(Ending::kClosed);
}

void SetupDialog::Abandon() {
  if (!Ended()) End(Ending::kCancel);
}

// Releasing the pressed button means a later MouseUp issues no command.
void SetupDialog::End(Ending ending) {
  CloseDropList();
  pressed_ = 0;
  ending_ = ending;
  needsPaint_ = true;
}

void SetupDialog::OpenDropList(int32_t id) {
  const SetupListBox* list = List(id);
  if (list == nullptr || list->Count() == 0) return;
  openList_ = id;
  // The marked line starts at the selected line, or the first line when none is selected.
  hotItem_ = list->selected >= 0 ? list->selected : 0;
  listTop_ = 0;
  ScrollTo(hotItem_);
  needsPaint_ = true;
}

void SetupDialog::CloseDropList() {
  if (openList_ == 0) return;
  openList_ = 0;
  hotItem_ = -1;
  listTop_ = 0;
  needsPaint_ = true;
}

// Example: 10 lines, 4 visible, top 0, position 5 gives top 2; top is capped at 6, and at 0 when
// the list has fewer lines than are visible.
void SetupDialog::ScrollTo(int32_t position) {
  const SetupListBox* list = List(openList_);
  if (list == nullptr) return;
  const int32_t visible = SetupVisibleItems(openList_, list->Count());
  if (position < listTop_) listTop_ = position;
  if (position >= listTop_ + visible) listTop_ = position - visible + 1;
  const int32_t maxTop = list->Count() - visible;
  if (listTop_ > maxTop) listTop_ = maxTop;
  if (listTop_ < 0) listTop_ = 0;
}

void SetupDialog::ChooseItem(int32_t position) {
  // The id is kept because CloseDropList resets openList_ to 0 before the command runs.
  const int32_t id = openList_;
  CloseDropList();
  Command(id, kListSelectionOk, position);
}

PixelRect SetupDialog::ItemRect(int32_t listId, int32_t position) const {
  // Only lines of the open list have a rectangle.
  if (listId != openList_ || openList_ == 0) return {};
  const SetupListBox* list = List(listId);
  const int32_t visible = SetupVisibleItems(listId, list->Count());
  if (position < listTop_ || position >= listTop_ + visible || position >= list->Count()) return {};
  const PixelRect frame = SetupDropListRect(listId, list->Count());
  // Lines start one pixel inside the frame. With listTop_ 2, position 3 is the second visible
  // line: its top is frame.top + 1 + kListItemHeight.
  const int32_t top = frame.top + 1 + (position - listTop_) * kListItemHeight;
  return {frame.left + 1, top, frame.right - 1, top + kListItemHeight};
}

int32_t SetupDialog::ItemAt(int32_t x, int32_t y) const {
  const SetupListBox* list = List(openList_);
  if (list == nullptr) return -1;
  const int32_t visible = SetupVisibleItems(openList_, list->Count());
  // Only visible lines are tested.
  for (int32_t i = listTop_; i < listTop_ + visible && i < list->Count(); ++i) {
    if (ItemRect(openList_, i).Contains(x, y)) return i;
  }
  return -1;
}

void SetupDialog::MouseDown(int32_t x, int32_t y) {
  if (Ended()) return;
  // While a list is open it takes every press, and nothing behind it is reached.
  if (openList_ != 0) {
    const int32_t item = ItemAt(x, y);
    if (item >= 0) {
      ChooseItem(item);
    } else {
      // Outside the lines: the list closes and the press goes no further.
      CloseDropList();
    }
    return;
  }
  // A button only becomes pressed here and acts on release. A drop list opens. A control of any
  // other kind lets the search go on.
  for (const SetupControl& c : kSetupControls) {
    if (!SetupControlRect(c.id).Contains(x, y)) continue;
    if (c.kind == SetupControlKind::kButton || c.kind == SetupControlKind::kDefaultButton) {
      pressed_ = c.id;
      pressedInside_ = true;
      needsPaint_ = true;
      return;
    }
    if (c.kind == SetupControlKind::kDropList) {
      OpenDropList(c.id);
      return;
    }
  }
}

void SetupDialog::MouseUp(int32_t x, int32_t y) {
  if (pressed_ == 0) return;
  const int32_t id = pressed_;
  pressed_ = 0;
  needsPaint_ = true;
  // The click counts only when the pointer is released over the button it was pressed on; pressed_
  // is already cleared.
  if (SetupControlRect(id).Contains(x, y)) Command(id, kButtonClicked);
}

void SetupDialog::MouseMove(int32_t x, int32_t y) {
  if (openList_ != 0) {
    const int32_t item = ItemAt(x, y);
    if (item >= 0 && item != hotItem_) {
      hotItem_ = item;
      needsPaint_ = true;
    }
    return;
  }
  if (pressed_ != 0) {
    // Tracking whether the pointer is inside repaints the button only when it crosses the button's
    // edge.
    const bool inside = SetupControlRect(pressed_).Contains(x, y);
    if (inside != pressedInside_) {
      pressedInside_ = inside;
      needsPaint_ = true;
    }
  }
}

void SetupDialog::Wheel(int32_t notches) {
  const SetupListBox* list = List(openList_);
  if (list == nullptr || notches == 0) return;
  const int32_t visible = SetupVisibleItems(openList_, list->Count());
  // Positive notches lower the top line: top 3 with one notch becomes 2. The result is then kept
  // within 0 to the last full page.
  int32_t top = listTop_ - notches;
  const int32_t maxTop = list->Count() - visible;
  if (top > maxTop) top = maxTop;
  if (top < 0) top = 0;
  if (top != listTop_) {
    listTop_ = top;
    needsPaint_ = true;
  }
}

void SetupDialog::KeyDown(uint32_t virtualKey) {
  if (Ended()) return;
  const SetupListBox* list = List(openList_);
  if (list != nullptr) {
    if (virtualKey == kKeyReturn) {
      // Return chooses the marked line, or the first line when none is marked.
      ChooseItem(hotItem_ >= 0 ? hotItem_ : 0);
    } else if (virtualKey == kKeyEscape) {
      CloseDropList();
    } else if (virtualKey == kKeyUp || virtualKey == kKeyDown) {
      // The marked line moves one step, held within the first and last line, and scrolls into
      // view.
      int32_t hot = hotItem_ + (virtualKey == kKeyDown ? 1 : -1);
      if (hot < 0) hot = 0;
      if (hot >= list->Count()) hot = list->Count() - 1;
      hotItem_ = hot;
      ScrollTo(hot);
      needsPaint_ = true;
    }
    return;
  }
  // Return presses the default button.
  if (virtualKey == kKeyReturn) Command(kSetupOk, kButtonClicked);
}
