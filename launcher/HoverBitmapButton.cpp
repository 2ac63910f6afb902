/*
 * Keeps a button's rectangle, caption and current bitmap, and sets redraw_ whenever any of them
 * changes. Hovering switches the normal bitmaps to their hover forms, and leaving switches them
 * back. DrawItem paints the button and clears redraw_.
 */
#include "launcher/HoverBitmapButton.h"

#include "launcher/LauncherArt.h"

void HoverBitmapButton::Bind(int32_t controlId, const PixelRect& rect) {
  controlId_ = controlId;
  rect_ = rect;
  redraw_ = true;
}

void HoverBitmapButton::SetCaption(const char* text) {
  CopyCaption(caption_, text);
  redraw_ = true;
}

void HoverBitmapButton::SetBitmap(int32_t bitmapId) {
  // Setting the same bitmap again leaves redraw_ as it is.
  if (bitmapId == currentBitmap_) return;
  currentBitmap_ = bitmapId;
  redraw_ = true;
}

void HoverBitmapButton::OnMouseMove() {
  // Only the two normal bitmaps change on hover; any other bitmap stays as it is.
  if (currentBitmap_ == kBitmapNormal) SetBitmap(kBitmapHover);
  else if (currentBitmap_ == kBitmapQuitNormal) SetBitmap(kBitmapQuitHover);
}

void HoverBitmapButton::OnMouseLeave() {
  if (currentBitmap_ == kBitmapHover) SetBitmap(kBitmapNormal);
  else if (currentBitmap_ == kBitmapQuitHover) SetBitmap(kBitmapQuitNormal);
}

void HoverBitmapButton::DrawItem(PixelCanvas& canvas) {
  PaintButton(canvas, rect_, currentBitmap_, caption_);
  redraw_ = false;
}
