#pragma once
// One of the launcher's picture buttons: a control id and its rectangle in
// the dialog, a caption of at most 63 bytes, the picture it shows now and
// whether it takes clicks. Under the pointer it shows its hover picture
// (150 -> 151, Quit's 157 -> 156); a disabled button keeps 149. Changes of
// the picture mark the button for redrawing.
#include <cstdint>

#include "launcher/LauncherCaptions.h"
#include "launcher/PixelCanvas.h"

class HoverBitmapButton {
public:
  // Attaches the button to its control in the dialog.
  void Bind(int32_t controlId, const PixelRect& rect);
  int32_t ControlId() const { return controlId_; }
  const PixelRect& Rect() const { return rect_; }

  const char* Caption() const { return caption_; }
  // Copies the text, cut to 63 bytes.
  void SetCaption(const char* text);

  int32_t CurrentBitmap() const { return currentBitmap_; }
  void SetBitmap(int32_t bitmapId);
  bool IsEnabled() const { return enabled_; }
  void Enable(bool on) { enabled_ = on; }

  // The pointer moved over the button: its hover picture.
  void OnMouseMove();
  // The pointer is elsewhere: the hover picture goes back to the normal one.
  void OnMouseLeave();

  bool NeedsRedraw() const { return redraw_; }
  void Invalidate() { redraw_ = true; }
  // Draws the picture and the caption, and clears the redraw mark.
  void DrawItem(PixelCanvas& canvas);

private:
  int32_t controlId_ = 0;
  PixelRect rect_;
  char caption_[kCaptionSize] = {};
  int32_t currentBitmap_ = 0;
  bool enabled_ = true;
  bool redraw_ = true;
};
