#pragma once
// A modeless progress window made from a dialog template: a framed window
// centred on the screen holding one progress bar. The bar's range is set at
// construction; ProgressBar::Step advances its position (the running total)
// and the window shows it at once. With no display (video cannot start, or
// the template is not one the program carries) there is no window: the
// counts still run and nothing is shown.
//
// Colours are those of the bar control's messages: 0x00BBGGRR words (red in
// the low byte), or kDefaultColour for the system's colour.
#include <cstdint>
#include <vector>

#include "core/ProgressBar.h"
#include "platform/sdl/SdlWindow.h"

class ProgressDialog : public ProgressBar {
public:
  // The program's progress dialog template and its bar control.
  static constexpr int32_t kTemplateId = 104;
  static constexpr int32_t kBarControlId = 1000;
  static constexpr uint32_t kDefaultColour = 0xFF000000u;
  // The template's client size and the bar's rectangle in it.
  static constexpr int32_t kWidth = 240;
  static constexpr int32_t kHeight = 64;
  static constexpr int32_t kBarLeft = 12, kBarTop = 22, kBarRight = 228, kBarBottom = 42;

  // instance and parent are taken for the template's sake; the window is
  // centred on the screen whatever its parent.
  ProgressDialog(int32_t range, void* instance, platform::SdlWindow* parent, int32_t templateId, int32_t controlId,
                 uint32_t barColour, uint32_t backgroundColour);
  ~ProgressDialog();
  ProgressDialog(const ProgressDialog&) = delete;
  ProgressDialog& operator=(const ProgressDialog&) = delete;

  // The bar's range (16 bits, as the control keeps it) and position.
  int32_t Range() const { return range_; }
  int32_t Position() const { return Total(); }
  bool HasWindow() const { return window_.Exists(); }
  platform::SdlWindow& Window() { return window_; }
  // The picture last shown (0xAARRGGBB, rows from the top); empty without
  // a window.
  const std::vector<uint32_t>& Picture() const { return picture_; }

private:
  static void OnStep(void* context, int32_t controlId, int32_t total);
  void Paint();

  int32_t range_ = 0;
  uint32_t bar_ = 0;
  uint32_t background_ = 0;
  platform::SdlWindow window_;
  bool videoStarted_ = false;
  std::vector<uint32_t> picture_;
};
