#pragma once
// The one bounds-checked reader for bytes that come from outside the program
// (files, network messages, datagrams). Every read checks what is left before
// it touches the data; a read that does not fit sets a sticky failure flag,
// writes one log line "(label) offset N: what was wrong" and returns 0/false.
// Once failed, every further read returns 0/false, so a loader can run its
// whole sequence and check Failed() at the end, or bail out early.
//
// All values are little-endian. The data and the label are borrowed: both must
// outlive the reader.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "the file and network formats are read as little-endian");

// What a format reader is reading, for the log line of a read that runs
// short ("needs 8 bytes for <what>, 4 left"). Asked only on failure.
class ByteReaderContext {
public:
  // Writes a NUL-terminated description into out; "" names nothing.
  virtual void Describe(char* out, size_t size) const = 0;

protected:
  ~ByteReaderContext() = default;
};

class ByteReader {
public:
  ByteReader() = default;
  ByteReader(const void* data, size_t size, const char* label) { Reset(data, size, label); }

  // Starts over on new data with the failure flag cleared (the context
  // stays).
  void Reset(const void* data, size_t size, const char* label);
  // Names what is read in the log line of a read that runs short; null for
  // none. Borrowed: it must outlive the reader or be cleared.
  void SetContext(const ByteReaderContext* context) { context_ = context; }
  // A quiet reader fails as any other but writes no log line: a probe
  // that only asks whether the data holds.
  void SetQuiet(bool quiet) { quiet_ = quiet; }

  uint32_t ReadU32() {
    uint32_t v = 0;
    if (limit_ - pos_ >= 4) {
      std::memcpy(&v, data_ + pos_, 4);
      pos_ += 4;
    } else {
      FailRead(4);
    }
    return v;
  }
  int32_t ReadI32() { return static_cast<int32_t>(ReadU32()); }
  uint16_t ReadU16() {
    uint16_t v = 0;
    if (limit_ - pos_ >= 2) {
      std::memcpy(&v, data_ + pos_, 2);
      pos_ += 2;
    } else {
      FailRead(2);
    }
    return v;
  }
  uint8_t ReadU8() {
    if (limit_ - pos_ >= 1) return data_[pos_++];
    FailRead(1);
    return 0;
  }
  float ReadFloat() {
    uint32_t bits = ReadU32();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  // Copies n bytes to dst; on failure dst is zero-filled and false returned.
  bool ReadBytes(void* dst, size_t n) {
    if (limit_ - pos_ >= n && !failed_) {
      if (n) std::memcpy(dst, data_ + pos_, n);
      pos_ += n;
      return true;
    }
    FailRead(n);
    if (n && dst) std::memset(dst, 0, n);
    return false;
  }
  // The next n bytes in place (advancing past them), or null on failure.
  const uint8_t* Take(size_t n) {
    if (limit_ - pos_ >= n && !failed_) {
      const uint8_t* p = data_ + pos_;
      pos_ += n;
      return p;
    }
    FailRead(n);
    return nullptr;
  }
  bool Skip(size_t n) {
    if (limit_ - pos_ >= n && !failed_) {
      pos_ += n;
      return true;
    }
    FailRead(n);
    return false;
  }
  // Looks at the next word without consuming it or failing; false when fewer
  // than 4 bytes are left.
  bool PeekU32(uint32_t* out) const {
    if (limit_ - pos_ < 4) return false;
    std::memcpy(out, data_ + pos_, 4);
    return true;
  }

  // Checks a count read from the data before it is used: at most max, and
  // count elements of elemSize bytes must fit in what is left. Fails (with a
  // log line naming what) and returns false otherwise.
  bool CheckCount(uint32_t count, size_t elemSize, uint32_t max, const char* what);

  // Marks the data as bad: logs "(label) offset N: message" once and fails
  // every later read. For checks a format reader makes on values it has read.
  void Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));

  bool Failed() const { return failed_; }
  // Bytes left before the current limit (0 once failed).
  size_t Remaining() const { return limit_ - pos_; }
  size_t Offset() const { return pos_; }
  size_t Size() const { return size_; }
  const uint8_t* Data() const { return data_; }
  const char* Label() const { return label_; }

  // Moves to an absolute offset, at most the current limit. Returns false
  // (without failing the reader) when the offset is out of range or the reader
  // has failed.
  bool Seek(size_t offset) {
    if (failed_ || offset > limit_) return false;
    pos_ = offset;
    return true;
  }
  // Reads stop at the limit, which lies between the position and the size; a
  // nested record narrows it and widens it again when it is done. Ignored once
  // the reader has failed.
  size_t Limit() const { return limit_; }
  void SetLimit(size_t limit) {
    if (failed_) return;
    if (limit > size_) limit = size_;
    if (limit < pos_) limit = pos_;
    limit_ = limit;
  }

private:
  void FailRead(size_t wanted);

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t limit_ = 0;
  size_t pos_ = 0;
  const char* label_ = "";
  const ByteReaderContext* context_ = nullptr;
  bool quiet_ = false;
  bool failed_ = false;
};
