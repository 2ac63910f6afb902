/*
 * Resets the reader and records its failures. The first failure logs once and sets the sticky
 * flag, and every failure pulls the limit back to the position.
 */
#include "core/ByteReader.h"

#include <cstdarg>
#include <cstdio>

#include "core/Log.h"

void ByteReader::Reset(const void* data, size_t size, const char* label) {
  data_ = static_cast<const uint8_t*>(data);
  // A null data pointer gives an empty reader, so every read fails.
  size_ = data_ ? size : 0;
  limit_ = size_;
  pos_ = 0;
  label_ = label ? label : "";
  failed_ = false;
}

void ByteReader::Fail(const char* format, ...) {
  if (!failed_) {
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    if (!quiet_) Log("(%s) offset %zu: %s\n", label_, pos_, message);
    failed_ = true;
  }
  // Nothing is left to read from now on; the hot reads fail on their one
  // comparison.
  limit_ = pos_;
}

void ByteReader::FailRead(size_t wanted) {
  if (failed_) return;
  char what[256] = "";
  if (context_) context_->Describe(what, sizeof what);
  if (what[0] != '\0')
    Fail("needs %zu bytes, %zu left, reading %s", wanted, limit_ - pos_, what);
  else
    Fail("needs %zu bytes, %zu left", wanted, limit_ - pos_);
}

bool ByteReader::CheckCount(uint32_t count, size_t elemSize, uint32_t max, const char* what) {
  // A reader that has already failed refuses every count without logging again.
  if (failed_) return false;
  if (count > max) {
    Fail("%s count %u is above the maximum %u", what ? what : "item", count, max);
    return false;
  }
  // Dividing what is left by elemSize cannot overflow, where count * elemSize could. For example,
  // with 10 bytes left and 4-byte elements, a count of 3 fails because 3 > 2.
  if (elemSize && count > (limit_ - pos_) / elemSize) {
    Fail("%s count %u of %zu bytes each does not fit in the %zu bytes left",
         what ? what : "item", count, elemSize, limit_ - pos_);
    return false;
  }
  return true;
}
