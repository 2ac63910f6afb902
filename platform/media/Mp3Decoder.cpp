#include "platform/media/Mp3Decoder.h"

#include <mpg123.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/PathResolver.h"

namespace platform {

namespace {

bool InitLibrary() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] { ok = mpg123_init() == MPG123_OK; });
  return ok;
}

mpg123_handle* H(void* p) { return static_cast<mpg123_handle*>(p); }

// libmpg123 reads the file through these, from a file the one file layer
// opened: the library never opens a name itself.
mpg123_ssize_t ReadFile(void* file, void* buffer, size_t size) {
  for (;;) {
    const ssize_t got = ::read(::fileno(static_cast<std::FILE*>(file)), buffer, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

off_t SeekFile(void* file, off_t offset, int whence) {
  return ::lseek(::fileno(static_cast<std::FILE*>(file)), offset, whence);
}

}  // namespace

Mp3Decoder::~Mp3Decoder() { Close(); }

bool Mp3Decoder::Open(const char* path) {
  Close();
  if (!path || !*path || !InitLibrary()) return false;
  int err = MPG123_OK;
  mpg123_handle* mh = mpg123_new(nullptr, &err);
  if (!mh) return false;
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  long rate = 0;
  int channels = 0, encoding = 0;
  // Opened through the one file layer: a pipe, a device or a folder is
  // refused without waiting. The decoder keeps the file and closes it
  // after the library is done with it.
  std::FILE* file = OpenFile(path, "rb");
  if (file == nullptr) {
    mpg123_delete(mh);
    return false;
  }
  // Stereo 16-bit whatever the file holds (a mono file's channel doubled);
  // the rate is the file's own, and once found it stays for the file.
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_NO_FRANKENSTEIN, 0.0);
  if (mpg123_format_none(mh) != MPG123_OK ||
      mpg123_format2(mh, 0, MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK ||
      mpg123_replace_reader_handle(mh, ReadFile, SeekFile, nullptr) != MPG123_OK ||
      mpg123_open_handle(mh, file) != MPG123_OK ||
      mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 ||
      mpg123_format_none(mh) != MPG123_OK || mpg123_format(mh, rate, channels, encoding) != MPG123_OK) {
    mpg123_delete(mh);
    std::fclose(file);
    return false;
  }
  file_ = file;
  handle_ = mh;
  rate_ = static_cast<int32_t>(rate);
  mpg123_scan(mh);
  off_t length = mpg123_length(mh);
  length_ = length >= 0 ? static_cast<int64_t>(length) : -1;
  mpg123_seek(mh, 0, SEEK_SET);
  return true;
}

void Mp3Decoder::Close() {
  if (handle_) {
    mpg123_close(H(handle_));
    mpg123_delete(H(handle_));
  }
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  handle_ = nullptr;
  rate_ = 0;
  length_ = -1;
}

void Mp3Decoder::Swap(Mp3Decoder& other) {
  std::swap(handle_, other.handle_);
  std::swap(file_, other.file_);
  std::swap(rate_, other.rate_);
  std::swap(length_, other.length_);
}

size_t Mp3Decoder::Read(int16_t* out, size_t frames) {
  if (!handle_ || !out || frames == 0) return 0;
  unsigned char* dst = reinterpret_cast<unsigned char*>(out);
  const size_t wanted = frames * 4;
  size_t total = 0;
  while (total < wanted) {
    size_t done = 0;
    int rc = mpg123_read(H(handle_), dst + total, wanted - total, &done);
    total += done;
    // A change of rate inside a file keeps the decoder going at the new rate;
    // the player goes on at the rate it started with.
    if (rc == MPG123_NEW_FORMAT) continue;
    if (rc != MPG123_OK || done == 0) break;
  }
  return total / 4;
}

bool Mp3Decoder::Rewind() {
  if (!handle_) return false;
  return mpg123_seek(H(handle_), 0, SEEK_SET) >= 0;
}

}  // namespace platform
