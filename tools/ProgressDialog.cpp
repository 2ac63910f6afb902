/*
 * Builds the progress window and redraws it whenever the inherited bar steps. The constructor
 * converts both colours, hooks OnStep into ProgressBar, then starts video, creates and centres the
 * window and paints once. Any failure logs one line and leaves the object without a window, while
 * the counts still run. Paint rebuilds the whole picture into picture_ and presents it, doing
 * nothing without a window, and the destructor stops video only when this object started it.
 */
#include "tools/ProgressDialog.h"

#include <algorithm>

#include "core/Log.h"
#include "platform/sdl/SdlVideo.h"
#include "platform/sdl/SdlWindowSurface.h"

namespace {

// The system colours of a bar left at its defaults, and of the dialog.
constexpr uint32_t kSystemBar = 0xFF3278D7u;
constexpr uint32_t kSystemBarBackground = 0xFFE6E6E6u;
constexpr uint32_t kDialogFace = 0xFFF0F0F0u;
constexpr uint32_t kShadow = 0xFFA0A0A0u;
constexpr uint32_t kHighlight = 0xFFFFFFFFu;

// A control colour (0x00BBGGRR) as a pixel.
uint32_t PixelOf(uint32_t colour, uint32_t systemColour) {
  if (colour == ProgressDialog::kDefaultColour) return systemColour;
  // Reorders 0x00BBGGRR into an opaque 0xAARRGGBB pixel: red 0x000000FF becomes 0xFFFF0000. Any
  // top byte other than kDefaultColour's exact value is dropped.
  return 0xFF000000u | (colour & 0xFFu) << 16 | (colour & 0xFF00u) | (colour >> 16 & 0xFFu);
}

// The dialog's procedure answers every message.
int64_t AnswerEverything(platform::SdlWindow*, const platform::WindowMessage&, void*) { return 1; }

}  // namespace

// Only the range's low 16 bits are kept: 70000 becomes 4464, and -1 becomes 65535.
ProgressDialog::ProgressDialog(int32_t range, void* instance, platform::SdlWindow* parent, int32_t templateId,
                               int32_t controlId, uint32_t barColour, uint32_t backgroundColour)
    : ProgressBar(controlId),
      range_(range & 0xFFFF),
      bar_(PixelOf(barColour, kSystemBar)),
      background_(PixelOf(backgroundColour, kSystemBarBackground)) {
  // Hooked before any early return, so steps are counted even without a window; Paint then returns
  // at once.
  SetHook(&OnStep, this);
  if (templateId != kTemplateId) {
    Log("ProgressDialog : no dialog template %d; no window\n", templateId);
    return;
  }
  if (!platform::StartVideo()) {
    Log("ProgressDialog : no video (%s); no window\n", platform::VideoStartError());
    return;
  }
  // Set as soon as video starts, so the destructor still stops it when window creation fails
  // below.
  videoStarted_ = true;
  if (!window_.Create("Zandrel", 0, 0, kWidth, kHeight, &AnswerEverything, this)) {
    Log("ProgressDialog : no window: %s\n", window_.Error());
    return;
  }
  platform::CenterWindowOnScreen(window_);
  window_.Show();
  Paint();
}

ProgressDialog::~ProgressDialog() {
  window_.Destroy();
  if (videoStarted_) platform::StopVideo();
}

void ProgressDialog::OnStep(void* context, int32_t, int32_t) { static_cast<ProgressDialog*>(context)->Paint(); }

void ProgressDialog::Paint() {
  if (!window_.Exists()) return;
  picture_.assign(static_cast<size_t>(kWidth) * kHeight, kDialogFace);
  auto fill = [&](int32_t l, int32_t t, int32_t r, int32_t b, uint32_t colour) {
    // Rows and columns are clamped to the picture, so rectangles reaching past its edges are cut
    // off.
    for (int32_t y = std::max(t, 0); y < std::min(b, kHeight); ++y)
      std::fill(picture_.begin() + y * kWidth + std::max(l, 0), picture_.begin() + y * kWidth + std::min(r, kWidth),
                colour);
  };
  // A sunken frame round the bar, its background, and the part done: the
  // position within 0..range, as the control clamps it.
  fill(kBarLeft - 1, kBarTop - 1, kBarRight + 1, kBarBottom + 1, kHighlight);
  // Stopping one pixel short on the right and bottom leaves the highlight showing there, which
  // gives the sunken look.
  fill(kBarLeft - 1, kBarTop - 1, kBarRight, kBarBottom, kShadow);
  fill(kBarLeft, kBarTop, kBarRight, kBarBottom, background_);
  const int64_t position = std::clamp<int64_t>(Position(), 0, range_);
  // Scales the position to the bar's 216-pixel width, e.g. range 200 and position 50 give 54
  // pixels; a zero range fills nothing and avoids dividing by zero.
  const int32_t done = range_ > 0 ? static_cast<int32_t>(position * (kBarRight - kBarLeft) / range_) : 0;
  fill(kBarLeft, kBarTop, kBarLeft + done, kBarBottom, bar_);
  platform::PresentWindowPixels(window_, picture_.data(), kWidth, kHeight);
}
