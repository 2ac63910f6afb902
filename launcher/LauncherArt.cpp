/*
 * Paints the launcher's pictures with canvas calls instead of loading them: a two-part background
 * with rails and a shadowed title, and button faces chosen by picture id from a small colour
 * table. PaintButton lays the caption, in the caption font from GetLauncherFonts, over the face,
 * so captions draw nothing until the fonts are loaded.
 */
#include "launcher/LauncherArt.h"

#include <initializer_list>

#include "launcher/LauncherFonts.h"

namespace {

struct Face {
  int32_t id;
  uint32_t top;
  uint32_t bottom;
  uint32_t border;
};

constexpr Face kFaces[] = {
    {kBitmapNormal, 0xFF2B4C7Eu, 0xFF122A4Fu, 0xFF8FB3E0u},
    {kBitmapHover, 0xFFE0A030u, 0xFF9A5A10u, 0xFFFFE08Au},
    {kBitmapDisabled, 0xFF6A6A6Au, 0xFF454545u, 0xFF8A8A8Au},
    {kBitmapQuitNormal, 0xFF7E2B2Bu, 0xFF4F1212u, 0xFFE08F8Fu},
    {kBitmapQuitHover, 0xFFE04A3Au, 0xFF9A2010u, 0xFFFFB0A0u},
};

// A linear search over five entries; any id not listed, the background's 131 included, gets the
// first entry, the normal face.
const Face& FaceOf(int32_t id) {
  for (const Face& f : kFaces) {
    if (f.id == id) return f;
  }
  return kFaces[0];
}

constexpr const char* kTitle = "ZANDREL";

}  // namespace

void PaintBackground(PixelCanvas& canvas, const PixelRect& client) {
  // Evening sky over the turf of a racecourse with its white rails, and the
  // game's name on the left, clear of the buttons.
  const int32_t horizon = client.top + client.Height() * 11 / 20;
  // For the 450 x 323 client the horizon falls at 323 * 11 / 20 = 177, with the sky gradient above
  // it and the turf below.
  canvas.FillVerticalGradient({client.left, client.top, client.right, horizon}, 0xFF0E2A47u, 0xFF6A8FB8u);
  canvas.FillVerticalGradient({client.left, horizon, client.right, client.bottom}, 0xFF3A7D32u, 0xFF1B4A1Bu);
  // On that client the rails lie at 177 + 26 = 203 and 177 + 80 = 257, each a 2-pixel bar with
  // 10-pixel posts every 24 pixels from x = 6.
  for (int32_t rail : {horizon + client.Height() / 12, horizon + client.Height() / 4}) {
    canvas.FillRect({client.left, rail, client.right, rail + 2}, 0xFFF2F2F2u);
    for (int32_t x = client.left + 6; x < client.right; x += 24) {
      canvas.FillRect({x, rail, x + 2, rail + 10}, 0xFFF2F2F2u);
    }
  }
  const CanvasFont& title = GetLauncherFonts().title;
  const PixelRect titleArea{client.left, client.top + client.Height() / 8, client.left + client.Width() * 7 / 15,
                            client.top + client.Height() / 8 + title.LineHeight()};
  // The shadow, 2 pixels down and right, is drawn first so that the title drawn next covers it;
  // the area spans the left 7/15 of the width (210 pixels), starting 323 / 8 = 40 pixels down.
  title.DrawCentered(canvas, {titleArea.left + 2, titleArea.top + 2, titleArea.right + 2, titleArea.bottom + 2},
                     kTitle, 0xFF000000u);
  title.DrawCentered(canvas, titleArea, kTitle, 0xFFE8C050u);
}

void PaintButtonFace(PixelCanvas& canvas, const PixelRect& rect, int32_t bitmapId) {
  const Face& face = FaceOf(bitmapId);
  canvas.FillVerticalGradient(rect, face.top, face.bottom);
  canvas.FrameRect(rect, face.border);
}

void PaintButton(PixelCanvas& canvas, const PixelRect& rect, int32_t bitmapId, const char* caption) {
  PaintButtonFace(canvas, rect, bitmapId);
  GetLauncherFonts().caption.DrawCentered(canvas, rect, caption, kCaptionColour);
}
