/*
 * Builds a path from the start directory, an optional subfolder and the name, then opens it
 * through the platform layer or marks the stream as a memory stream that keeps the path only for
 * Path(). File calls go to stdio. Memory calls work on data_, which is either the caller's
 * attached bytes or an owned_ buffer from block_; GrowTo copies attached bytes into an owned
 * buffer before the first write. Each operation checks file_ first and memoryOpen_ second, so a
 * closed stream reads and writes nothing. Close or a new Open frees the owned buffer, while
 * TakeData hands it out instead.
 */
#include "core/FileStream.h"

#include <cstdarg>
#include <cstring>

#include "core/BlockMemory.h"
#include "core/Directory.h"
#include "core/Log.h"
#include "platform/PathResolver.h"

namespace {

const char* const kModeStrings[7] = {nullptr, "w+", "a+", "r", "wb+", "ab+", "rb"};

// size * count, saturated so that an absurd request cannot wrap around.
size_t Bytes(size_t size, size_t count) {
  // An overflowing product becomes SIZE_MAX rather than a small wrapped count, so a memory read
  // then copies only what is left.
  if (size && count > SIZE_MAX / size) return SIZE_MAX;
  return size * count;
}

// The part is appended only when it and its terminator fit. For example, with capacity 2048 and
// length 2040, a 7-character part would need all 2048 bytes with its NUL, so it is refused.
bool AppendPart(char* path, size_t capacity, size_t& length, const char* part) {
  size_t n = std::strlen(part);
  if (length + n >= capacity) return false;
  std::memcpy(path + length, part, n + 1);
  length += n;
  return true;
}

}  // namespace

FileStream::FileStream(MemoryBlock* block) : block_(block) {}

FileStream::~FileStream() { Close(); }

int FileStream::Open(const char* name, int mode, int kind, const char* subdirectory) {
  Close();
  kind_ = kind;
  path_[0] = '\0';
  size_t length = 0;
  bool fits = true;
  if (kind == kStartRelative) {
    fits = AppendPart(path_, sizeof path_, length, GetStartDirectory()) &&
           AppendPart(path_, sizeof path_, length, "/");
  }
  if (fits && subdirectory && *subdirectory) {
    fits = AppendPart(path_, sizeof path_, length, subdirectory) &&
           AppendPart(path_, sizeof path_, length, "/");
  }
  if (fits) fits = AppendPart(path_, sizeof path_, length, name ? name : "");
  // A path too long for path_ opens nothing, memory streams included, and Path() is left empty.
  if (!fits) {
    path_[0] = '\0';
    return 1;
  }

  if (kind == kMemory) {
    memoryOpen_ = true;
    return 0;
  }
  // This check comes after the path is built, so Path() still names the file even when the mode is
  // refused.
  if (mode < 1 || mode > 6) return 1;
  // A pipe, a device or a folder is refused before a byte is read or
  // anything waits on it, and the log says what it was.
  const char* refused = nullptr;
  file_ = platform::OpenFile(path_, kModeStrings[mode], &refused);
  if (!file_) {
    if (refused != nullptr) Log("%s: %s; not opened\n", path_, refused);
    return 1;
  }
  // Only a successful open records the mode, and Read uses it to decide whether CR LF pairs are
  // folded.
  mode_ = static_cast<uint8_t>(mode);
  return 0;
}

void FileStream::ReleaseMemory() {
  FreeFrom(block_, owned_);
  owned_ = nullptr;
  data_ = nullptr;
  capacity_ = 0;
  dataSize_ = 0;
  position_ = 0;
}

uint8_t* FileStream::TakeData() {
  // Attached data that has never been written to is not owned, so it cannot be handed out.
  if (!owned_ || data_ != owned_) return nullptr;
  uint8_t* taken = owned_;
  owned_ = nullptr;
  data_ = nullptr;
  capacity_ = 0;
  dataSize_ = 0;
  position_ = 0;
  return taken;
}

int FileStream::Close() {
  int result = 0;
  if (file_) {
    if (std::fclose(file_) != 0) result = 2;
    file_ = nullptr;
  }
  ReleaseMemory();
  memoryOpen_ = false;
  mode_ = 0;
  return result;
}

void FileStream::AttachBuffer(const void* data, size_t size) {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  ReleaseMemory();
  kind_ = kMemory;
  memoryOpen_ = true;
  data_ = static_cast<const uint8_t*>(data);
  // capacity_ only bounds the attached bytes here. GrowTo still copies them, because data_ is not
  // owned_.
  dataSize_ = data ? size : 0;
  capacity_ = dataSize_;
}

bool FileStream::Reserve(size_t bytes) {
  if (!memoryOpen_ || bytes > SIZE_MAX - position_) return false;
  return GrowTo(position_ + bytes);
}

bool FileStream::GrowTo(size_t needed) {
  // An attached buffer is copied into an owned one before the first write.
  if (needed <= capacity_ && data_ != nullptr && data_ == owned_) return true;
  // The capacity doubles from the owned capacity, or from the attached size, with 8192 as the
  // floor. For example, 100 attached bytes with 150 needed becomes 200 and is then raised to 8192,
  // and an owned 8192 with 9000 needed becomes 16384. Near SIZE_MAX, doubling would wrap, so
  // exactly needed is requested instead.
  size_t capacity = owned_ ? capacity_ : dataSize_;
  while (capacity < needed) {
    capacity = capacity > SIZE_MAX / 2 ? needed : capacity * 2;
    if (capacity < kMinMemoryCapacity) capacity = kMinMemoryCapacity;
  }
  if (capacity < kMinMemoryCapacity) capacity = kMinMemoryCapacity;
  uint8_t* grown;
  // A failed realloc or alloc returns before owned_ and data_ change, so the stream keeps its
  // bytes.
  if (owned_) {
    grown = static_cast<uint8_t*>(ReallocFrom(block_, owned_, capacity));
    if (!grown) return false;
  } else {
    grown = static_cast<uint8_t*>(AllocFrom(block_, capacity));
    if (!grown) return false;
    if (dataSize_) std::memcpy(grown, data_, dataSize_);
  }
  owned_ = grown;
  data_ = grown;
  capacity_ = capacity;
  return true;
}

// Each CR LF is folded into LF in place, compacting the piece, and the loop then reads more to
// fill the room freed. A lone CR is kept. For example, "a\r\nb" read whole yields "a\nb", 3 bytes.
size_t FileStream::ReadText(uint8_t* destination, size_t bytes) {
  size_t got = 0;
  while (got < bytes) {
    size_t n = std::fread(destination + got, 1, bytes - got, file_);
    if (n == 0) break;
    size_t end = got + n;
    size_t out = got;
    for (size_t i = got; i < end; ++i) {
      uint8_t c = destination[i];
      if (c == '\r') {
        if (i + 1 < end) {
          if (destination[i + 1] == '\n') continue;
        } else {
          // The CR ends this piece: look at what follows in the file.
          int next = std::getc(file_);
          if (next != EOF) std::ungetc(next, file_);
          if (next == '\n') continue;
        }
      }
      destination[out++] = c;
    }
    got = out;
  }
  return got;
}

size_t FileStream::Read(void* destination, size_t size, size_t count) {
  if (file_) {
    if (!size || !count) return 0;
    if (!IsTextMode()) return std::fread(destination, size, count, file_);
    // The byte count is turned into whole items. Bytes of a trailing partial item stay in
    // destination but are not counted.
    return ReadText(static_cast<uint8_t*>(destination), Bytes(size, count)) / size;
  }
  if (!memoryOpen_) return 0;
  size_t wanted = Bytes(size, count);
  size_t left = dataSize_ - position_;
  size_t n = wanted < left ? wanted : left;
  if (n == 0) return 0;
  std::memcpy(destination, data_ + position_, n);
  position_ += n;
  return n;
}

size_t FileStream::Write(const void* source, size_t size, size_t count) {
  if (file_) {
    if (!size || !count) return 0;
    return std::fwrite(source, size, count, file_);
  }
  if (!memoryOpen_) return 0;
  size_t n = Bytes(size, count);
  if (n == 0) return 0;
  if (n > SIZE_MAX - position_ || !GrowTo(position_ + n)) return 0;
  uint8_t* at = const_cast<uint8_t*>(data_) + position_;
  // After Reserve, a caller that filled Data() + Position() passes that same address, so the bytes
  // are left where they are. at is taken after GrowTo because growth may move data_.
  if (at != source) std::memcpy(at, source, n);
  position_ += n;
  if (position_ > dataSize_) dataSize_ = position_;
  return n;
}

int FileStream::Seek(long offset, int origin) {
  if (file_) {
    static const int kWhence[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2) return 0;
    return std::fseek(file_, offset, kWhence[origin]);
  }
  if (!memoryOpen_) return 0;
  long long target;
  switch (origin) {
    case 0: target = offset; break;
    case 1: target = static_cast<long long>(position_) + offset; break;
    case 2: target = static_cast<long long>(dataSize_) + offset; break;
    default: return 0;
  }
  // For example, with a data size of 100, origin 2 and offset 10 give 110, which is clamped to
  // 100. Origin 1 at 5 with offset -20 gives 0.
  if (target < 0) target = 0;
  if (static_cast<unsigned long long>(target) > dataSize_) target = static_cast<long long>(dataSize_);
  position_ = static_cast<size_t>(target);
  return 0;
}

long FileStream::Tell() const {
  if (file_) return std::ftell(file_);
  if (memoryOpen_) return static_cast<long>(position_);
  return -1;
}

long FileStream::Length() const {
  if (file_) {
    long here = std::ftell(file_);
    // Length seeks to the end and back, so the read position is kept. When the position cannot be
    // read or the seek fails, it returns -1 without moving.
    if (here < 0 || std::fseek(file_, 0, SEEK_END) != 0) return -1;
    long length = std::ftell(file_);
    std::fseek(file_, here, SEEK_SET);
    return length;
  }
  if (memoryOpen_) return static_cast<long>(dataSize_);
  return -1;
}

int FileStream::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(format_, sizeof format_, format, args);
  va_end(args);
  if (n <= 0) return 0;
  // vsnprintf returns the length it would have produced, so a longer text is written cut to 1023
  // characters. A failed or short write returns 0.
  size_t length = static_cast<size_t>(n) < sizeof format_ ? static_cast<size_t>(n) : sizeof format_ - 1;
  return Write(format_, 1, length) == length ? static_cast<int>(length) : 0;
}

bool FileStream::GetLine(char* buffer) {
  if (file_) return std::fgets(buffer, static_cast<int>(kLineBufferSize), file_) != nullptr;
  if (!memoryOpen_ || position_ >= dataSize_) return false;
  size_t n = 0;
  while (n < kLineBufferSize - 1 && position_ < dataSize_) {
    char c = static_cast<char>(data_[position_++]);
    buffer[n++] = c;
    if (c == '\n') break;
  }
  buffer[n] = '\0';
  return true;
}

int FileStream::ReadConfigLine(char* buffer) {
  for (;;) {
    if (!GetLine(buffer)) return 3;
    // The comment test looks at the raw line before any trimming. A line holding only a line feed
    // comes back empty, and a line longer than 1023 characters arrives in pieces.
    if (buffer[0] == ';' || (buffer[0] == '/' && buffer[1] == '/')) continue;
    size_t n = std::strlen(buffer);
    while (n > 0 && (buffer[n - 1] == '\n' || buffer[n - 1] == '\r' || buffer[n - 1] == '\b' ||
                     buffer[n - 1] == '\t'))
      buffer[--n] = '\0';
    return 0;
  }
}

int FileStream::ReadLine(char* buffer) {
  if (!GetLine(buffer)) return 3;
  size_t n = std::strlen(buffer);
  while (n > 0 && (buffer[n - 1] == '\n' || buffer[n - 1] == '\r' || buffer[n - 1] == '\b'))
    buffer[--n] = '\0';
  return 0;
}
