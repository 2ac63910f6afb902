// Drawing the setup dialog in software: the face, the etched group boxes,
// the bevelled buttons, the sunken drop lists with their arrow buttons, the
// centred texts and, last, the open list over everything, in the classic
// grey dialog look. Texts use the engine's own bitmap font at scale 1.
#include <cstdint>

#include "app/SetupDialog.h"

namespace {

constexpr uint32_t kFace = 0xFFC0C0C0;
constexpr uint32_t kLight = 0xFFFFFFFF;
constexpr uint32_t kSoftLight = 0xFFDFDFDF;
constexpr uint32_t kShadow = 0xFF808080;
constexpr uint32_t kDark = 0xFF000000;
constexpr uint32_t kText = 0xFF000000;
constexpr uint32_t kField = 0xFFFFFFFF;
constexpr uint32_t kSelection = 0xFF000080;
constexpr uint32_t kSelectionText = 0xFFFFFFFF;
constexpr int32_t kScrollBarWidth = 8;

void HLine(PixelCanvas& c, int32_t left, int32_t right, int32_t y, uint32_t argb) {
  c.FillRect({left, y, right, y + 1}, argb);
}

void VLine(PixelCanvas& c, int32_t x, int32_t top, int32_t bottom, uint32_t argb) {
  c.FillRect({x, top, x + 1, bottom}, argb);
}

// Two-pixel bevel: outer and inner colours of the top-left and the
// bottom-right edges.
void Bevel(PixelCanvas& c, PixelRect r, uint32_t outerTopLeft, uint32_t outerBottomRight, uint32_t innerTopLeft,
           uint32_t innerBottomRight) {
  for (int32_t ring = 0; ring < 2; ++ring) {
    const uint32_t topLeft = ring == 0 ? outerTopLeft : innerTopLeft;
    const uint32_t bottomRight = ring == 0 ? outerBottomRight : innerBottomRight;
    HLine(c, r.left, r.right - 1, r.top, topLeft);
    VLine(c, r.left, r.top, r.bottom - 1, topLeft);
    HLine(c, r.left, r.right, r.bottom - 1, bottomRight);
    VLine(c, r.right - 1, r.top, r.bottom, bottomRight);
    r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  }
}

void RaisedBevel(PixelCanvas& c, const PixelRect& r) { Bevel(c, r, kLight, kDark, kSoftLight, kShadow); }
void SunkenBevel(PixelCanvas& c, const PixelRect& r) { Bevel(c, r, kShadow, kLight, kDark, kSoftLight); }

// A line of text at the left of a rectangle, centred vertically; a text
// too long for it is shortened with "..." rather than cut mid-letter.
void DrawLeft(const CanvasFont& font, PixelCanvas& c, const PixelRect& r, int32_t inset, const char* text,
              uint32_t argb) {
  const int32_t top = r.top + (r.Height() - font.LineHeight()) / 2;
  font.DrawText(c, r.left + inset, top, font.Fitted(text, r.Width() - 2 * inset).c_str(), argb, &r);
}

// The small black triangle of a drop list's arrow button.
void DrawArrow(PixelCanvas& c, const PixelRect& button) {
  const int32_t cx = button.left + button.Width() / 2;
  const int32_t top = button.top + button.Height() / 2 - 2;
  for (int32_t row = 0; row < 4; ++row) HLine(c, cx - 3 + row, cx + 4 - row, top + row, kDark);
}

}  // namespace

void SetupDialog::Paint(PixelCanvas& canvas) const {
  canvas.Fill(kFace);
  for (const SetupControl& control : kSetupControls) PaintControl(canvas, control);
  if (openList_ != 0) PaintOpenList(canvas);
}

void SetupDialog::PaintControl(PixelCanvas& canvas, const SetupControl& control) const {
  const PixelRect r = SetupControlRect(control.id);
  const char* text = ControlText(control.id);
  switch (control.kind) {
    case SetupControlKind::kDefaultButton:
    case SetupControlKind::kButton: {
      const bool down = pressed_ == control.id && pressedInside_;
      PixelRect face = r;
      if (control.kind == SetupControlKind::kDefaultButton) {
        canvas.FrameRect(r, kDark);
        face = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
      }
      canvas.FillRect(face, kFace);
      if (down) {
        canvas.FrameRect(face, kShadow);
      } else {
        RaisedBevel(canvas, face);
      }
      const PixelRect label = down ? PixelRect{face.left + 1, face.top + 1, face.right + 1, face.bottom + 1} : face;
      font_.DrawCentered(canvas, label, text, kText);
      break;
    }
    case SetupControlKind::kGroupBox: {
      // The etched frame runs through the middle of the caption's line.
      const int32_t lineY = r.top + font_.LineHeight() / 2;
      const PixelRect outer{r.left, lineY, r.right - 1, r.bottom - 1};
      const PixelRect inner{r.left + 1, lineY + 1, r.right, r.bottom};
      canvas.FrameRect(inner, kLight);
      canvas.FrameRect(outer, kShadow);
      const int32_t width = font_.TextWidth(text);
      if (text[0] != '\0') {
        const PixelRect caption{r.left + 6, r.top, r.left + 6 + width + 4, r.top + font_.LineHeight()};
        canvas.FillRect(caption, kFace);
        font_.DrawText(canvas, caption.left + 2, caption.top, text, kText, &r);
      }
      break;
    }
    case SetupControlKind::kCentredText:
      font_.DrawCentered(canvas, r, text, kText);
      break;
    case SetupControlKind::kDropList:
      PaintDropList(canvas, control);
      break;
  }
}

void SetupDialog::PaintDropList(PixelCanvas& canvas, const SetupControl& control) const {
  const PixelRect r = SetupControlRect(control.id);
  canvas.FillRect(r, kField);
  SunkenBevel(canvas, r);
  const PixelRect inside{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
  const PixelRect button{inside.right - kDropArrowWidth, inside.top, inside.right, inside.bottom};
  canvas.FillRect(button, kFace);
  RaisedBevel(canvas, button);
  DrawArrow(canvas, button);
  const SetupListBox* list = List(control.id);
  if (list == nullptr || list->selected < 0 || list->selected >= list->Count()) return;
  // Without a keyboard focus no closed list shows the selection colour.
  const PixelRect field{inside.left + 1, inside.top + 1, button.left - 1, inside.bottom - 1};
  DrawLeft(font_, canvas, field, 2, list->texts[size_t(list->selected)].c_str(), kText);
}

void SetupDialog::PaintOpenList(PixelCanvas& canvas) const {
  const SetupListBox* list = List(openList_);
  if (list == nullptr) return;
  const PixelRect frame = SetupDropListRect(openList_, list->Count());
  canvas.FillRect(frame, kField);
  canvas.FrameRect(frame, kDark);
  const int32_t visible = SetupVisibleItems(openList_, list->Count());
  const bool scrolls = list->Count() > visible;
  for (int32_t i = listTop_; i < listTop_ + visible && i < list->Count(); ++i) {
    PixelRect item = ItemRect(openList_, i);
    if (scrolls) item.right -= kScrollBarWidth;
    const bool hot = i == hotItem_;
    if (hot) canvas.FillRect(item, kSelection);
    DrawLeft(font_, canvas, item, 2, list->texts[size_t(i)].c_str(), hot ? kSelectionText : kText);
  }
  if (!scrolls) return;
  // The scroll bar: a track and a thumb showing which lines are in view.
  const PixelRect track{frame.right - 1 - kScrollBarWidth, frame.top + 1, frame.right - 1, frame.bottom - 1};
  canvas.FillRect(track, kSoftLight);
  const int32_t height = track.Height();
  const int32_t thumbTop = track.top + height * listTop_ / list->Count();
  const int32_t thumbBottom = track.top + height * (listTop_ + visible) / list->Count();
  const PixelRect thumb{track.left, thumbTop, track.right, thumbBottom > thumbTop + 4 ? thumbBottom : thumbTop + 4};
  canvas.FillRect(thumb, kFace);
  RaisedBevel(canvas, thumb);
}
