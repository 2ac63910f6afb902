#include "platform/MappedFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/core/ScratchDir.h"

namespace {

// Pages given back stay readable with the file's bytes, read through the
// mapping or straight from the file; nothing past the mapping is read.
TEST(MappedFile, BytesGivenBackReadTheSameAgain) {
  ScratchDir dir;
  const std::string path = dir / "big.bin";
  std::vector<uint8_t> bytes(3 * 1024 * 1024 + 123);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 4096);
  std::FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
  std::fclose(out);

  std::FILE* in = std::fopen(path.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  platform::MappedFile file;
  ASSERT_TRUE(file.Map(in, bytes.size()));
  std::fclose(in);
  uint64_t sum = 0;
  for (size_t i = 0; i < bytes.size(); i += 512) sum += file.Data()[i];
  EXPECT_GT(sum, 0u);
  for (size_t end : {size_t{100}, size_t{1} << 20, bytes.size() - 5, bytes.size() + 4096}) {
    file.GiveBack(end);
    EXPECT_EQ(file.Data()[0], bytes[0]);
    EXPECT_EQ(file.Data()[(1 << 20) + 77], bytes[(1 << 20) + 77]);
    EXPECT_EQ(file.Data()[bytes.size() - 1], bytes.back());
  }
  std::vector<uint8_t> copy(bytes.size());
  ASSERT_TRUE(file.ReadAt(copy.data(), copy.size(), 0));
  EXPECT_EQ(copy, bytes);
  EXPECT_FALSE(file.ReadAt(copy.data(), 2, bytes.size() - 1));
}

}  // namespace
