// The renderer's video commands: the player is made by the open command and
// forgotten by the close command; at the start of every frame, under the
// frame semaphore, the newest decoded frame that is due goes into level 0 of
// the request's texture.
#include <algorithm>
#include <memory>
#include <vector>

#include "core/Log.h"
#include "platform/Clock.h"
#include "render/RenderRecords.h"
#include "render/TextureDesc.h"
#include "render/gl/DirectXGraphic.h"
#include "render/gl/VideoTexture.h"

namespace {

// The size the frames of a request are made at: that of its device texture,
// or the video's own while the texture has none.
void FrameSizeOf(const VideoRequest& request, int32_t* width, int32_t* height) {
  const TextureDesc* texture = request.texture;
  const bool sized = texture && texture->slot != -1 && texture->deviceWidth > 0 && texture->deviceHeight > 0;
  *width = sized ? texture->deviceWidth : 0;
  *height = sized ? texture->deviceHeight : 0;
}

// Bilinear scaling of a frame to another size (a frame decoded before its
// texture was made again at another size).
void ScaleBilinear(const uint32_t* source, int32_t sw, int32_t sh, uint32_t* target, int32_t tw, int32_t th) {
  for (int32_t y = 0; y < th; ++y) {
    const float fy = std::clamp((float(y) + 0.5f) * float(sh) / float(th) - 0.5f, 0.0f, float(sh - 1));
    const int32_t y0 = int32_t(fy), y1 = std::min(y0 + 1, sh - 1);
    const float wy = fy - float(y0);
    for (int32_t x = 0; x < tw; ++x) {
      const float fx = std::clamp((float(x) + 0.5f) * float(sw) / float(tw) - 0.5f, 0.0f, float(sw - 1));
      const int32_t x0 = int32_t(fx), x1 = std::min(x0 + 1, sw - 1);
      const float wx = fx - float(x0);
      const uint32_t p00 = source[size_t(y0) * size_t(sw) + size_t(x0)];
      const uint32_t p01 = source[size_t(y0) * size_t(sw) + size_t(x1)];
      const uint32_t p10 = source[size_t(y1) * size_t(sw) + size_t(x0)];
      const uint32_t p11 = source[size_t(y1) * size_t(sw) + size_t(x1)];
      uint32_t out = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        const float top = float((p00 >> shift) & 0xFF) * (1.0f - wx) + float((p01 >> shift) & 0xFF) * wx;
        const float bottom = float((p10 >> shift) & 0xFF) * (1.0f - wx) + float((p11 >> shift) & 0xFF) * wx;
        out |= uint32_t(top * (1.0f - wy) + bottom * wy + 0.5f) << shift;
      }
      target[size_t(y) * size_t(tw) + size_t(x)] = out;
    }
  }
}

}  // namespace

void DirectXGraphic::DeviceOpenVideo(VideoRequest& request) {
  // One player at a time: a player still open is closed first.
  video_.reset();
  auto player = std::make_unique<VideoTexture>();
  int32_t width = 0, height = 0;
  FrameSizeOf(request, &width, &height);
  if (player->Open(request, width, height)) video_ = std::move(player);
}

void DirectXGraphic::DevicePlayVideo() {
  if (video_) video_->Play(platform::Milliseconds());
}

void DirectXGraphic::DeviceSetVideoPosition(VideoRequest& request) {
  if (video_) video_->SetPosition(request.position, platform::Milliseconds());
}

void DirectXGraphic::DeviceStopVideo() {
  if (video_) video_->Stop(platform::Milliseconds());
}

bool DirectXGraphic::DeviceIsVideoEnded() {
  // A video that could not be opened counts as played.
  if (!video_) return true;
  return video_->TakeCompletion(platform::Milliseconds());
}

void DirectXGraphic::DeviceCloseVideo() { video_.reset(); }

void DirectXGraphic::UpdateVideoTexture() {
  if (!video_) return;
  const platform::VideoFrame* frame = video_->FrameDue(platform::Milliseconds());
  if (!frame) return;
  // A texture that was released (or never made) takes no frame.
  TextureDesc* texture = video_->Request()->texture;
  const uint32_t made = texture ? TextureOfSlot(texture->slot) : 0;
  if (!made || !device_.Exists()) return;
  int32_t width = 0, height = 0;
  FrameSizeOf(*video_->Request(), &width, &height);
  if (frame->width == width && frame->height == height) {
    device_.UploadTexture(made, 0, frame->pixels.data(), width, height);
    return;
  }
  // The texture was made again at another size: the frames already decoded
  // are scaled here, the next ones are decoded at the new size.
  video_->SetFrameSize(width, height);
  if (frame->width <= 0 || frame->height <= 0) return;
  std::vector<uint32_t> scaled(size_t(width) * size_t(height));
  ScaleBilinear(frame->pixels.data(), frame->width, frame->height, scaled.data(), width, height);
  device_.UploadTexture(made, 0, scaled.data(), width, height);
}
