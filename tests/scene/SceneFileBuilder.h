#pragma once
// Builds scene files for the tests with the chunk writer: the root chunk
// "Mesh export v1.0" and, inside it, whatever the test writes with the item
// helpers below (count and end items, raw ints, floats, vectors, texts).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/ChunkWriter.h"

class SceneFileBuilder {
public:
  SceneFileBuilder() {
    writer_.Open("test.msh", 0, 1);
    writer_.BeginChunk(0, "Mesh export v1.0");
  }

  SceneFileBuilder& Begin(uint32_t id, const char* name = nullptr) {
    writer_.BeginChunk(id, name);
    return *this;
  }
  SceneFileBuilder& End() {
    writer_.EndChunk();
    return *this;
  }
  // A chunk with no body.
  SceneFileBuilder& Empty(uint32_t id, const char* name = nullptr) { return Begin(id, name).End(); }
  SceneFileBuilder& Count(uint32_t n) {
    writer_.WriteInt(static_cast<int32_t>(n));
    return *this;
  }
  SceneFileBuilder& ListEnd() {
    writer_.WriteEnd();
    return *this;
  }
  SceneFileBuilder& Int(int32_t v) {
    writer_.WriteBytes(&v, 4);
    return *this;
  }
  SceneFileBuilder& Float(float v) {
    writer_.WriteBytes(&v, 4);
    return *this;
  }
  SceneFileBuilder& Vec3(float x, float y, float z) { return Float(x).Float(y).Float(z); }
  SceneFileBuilder& Bytes(const void* data, size_t n) {
    writer_.WriteBytes(data, n);
    return *this;
  }
  SceneFileBuilder& Floats(const std::vector<float>& values) {
    return Bytes(values.data(), values.size() * 4);
  }
  // Count, the text with its NUL, end.
  SceneFileBuilder& CountedText(const char* text) {
    const size_t n = std::strlen(text) + 1;
    return Count(static_cast<uint32_t>(n)).Bytes(text, n).ListEnd();
  }
  // Raw int length, the text with its NUL.
  SceneFileBuilder& RawText(const char* text) {
    const size_t n = std::strlen(text) + 1;
    return Int(static_cast<int32_t>(n)).Bytes(text, n);
  }
  // A sub-chunk holding one int, float or vector.
  SceneFileBuilder& IntChunk(uint32_t id, int32_t v, const char* name = nullptr) {
    return Begin(id, name).Int(v).End();
  }
  SceneFileBuilder& FloatChunk(uint32_t id, float v, const char* name = nullptr) {
    return Begin(id, name).Float(v).End();
  }
  SceneFileBuilder& Vec3Chunk(uint32_t id, float x, float y, float z) {
    return Begin(id).Vec3(x, y, z).End();
  }

  // Closes the root chunk and returns the file's bytes.
  std::string Finish() {
    writer_.EndChunk();
    const uint8_t* data = writer_.GetBuffer();
    std::string bytes(reinterpret_cast<const char*>(data), writer_.GetSize());
    writer_.Close();
    return bytes;
  }

private:
  ChunkWriter writer_;
};

// One vertex of the 24-byte layout (position, colour, texture coordinates)
// or the 36-byte one (with a normal after the position).
inline void AppendVertex(std::string& out, float x, float y, float z, bool normal = false) {
  float p[3] = {x, y, z};
  out.append(reinterpret_cast<const char*>(p), 12);
  if (normal) {
    float n[3] = {0, 1, 0};
    out.append(reinterpret_cast<const char*>(n), 12);
  }
  uint32_t colour = 0xFFFFFFFFu;
  out.append(reinterpret_cast<const char*>(&colour), 4);
  float uv[2] = {0.5f, 0.25f};
  out.append(reinterpret_cast<const char*>(uv), 8);
}

inline std::string Faces(std::initializer_list<uint16_t> indices) {
  std::string out;
  for (uint16_t i : indices) out.append(reinterpret_cast<const char*>(&i), 2);
  return out;
}
