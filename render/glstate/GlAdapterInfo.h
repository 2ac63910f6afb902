#pragma once
// The adapter description the device renderer gives the device queries:
// identifier, version numbers and the capabilities every device profile
// has in common.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gl/GlDevice.h"
#include "render/MultiApiGraphic.h"

namespace glstate {

// A 16-byte identifier of an adapter from its vendor and renderer names
// (two 64-bit FNV-1a hashes), the same on every run.
void IdentifierOf(const std::string& vendor, const std::string& renderer, uint8_t out[16]);
// The text into a fixed field, cut to fit and always terminated.
void CopyText(char* out, size_t size, const std::string& text);
// The first four numbers of a version text ("4.5 (Compatibility Profile)
// Mesa 22.3.6" -> 4, 5, 22, 3), 0 for those missing.
void VersionNumbersOf(const std::string& version, uint16_t out[4]);
// The adapter's properties into *properties: from the device when there is
// one, else once from a probe (when the display layer started); false when
// there are none, with failure and the probe's reason in the log.
bool ProbeProperties(const gl::Device& device, bool videoStarted, bool* known, gl::AdapterProperties* properties,
                     const char* failure);
// The capabilities every device profile reports alike; texture features,
// anisotropy and the 16-bit render target are each profile's own.
void FillCommonCaps(DeviceCaps* caps, const gl::AdapterProperties& p);

}  // namespace glstate
