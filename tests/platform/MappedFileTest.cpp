#include "platform/MappedFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/core/ScratchDir.h"

namespace {

// How many pages of [begin, begin + n) are present in this process's page
// tables, from /proc/self/pagemap (bit 63 of each page's entry). Unlike
// mincore, which reports the file's page cache, this counts only what the
// mapping itself holds, so it drops once the pages are given back.
size_t PresentPages(const uint8_t* begin, size_t n) {
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  const size_t first = reinterpret_cast<uintptr_t>(begin) / page;
  const size_t count = n / page;
  std::vector<uint64_t> entries(count);
  int fd = ::open("/proc/self/pagemap", O_RDONLY);
  EXPECT_GE(fd, 0);
  if (fd < 0) return 0;
  const ssize_t want = static_cast<ssize_t>(count * sizeof(uint64_t));
  const ssize_t got = ::pread(fd, entries.data(), static_cast<size_t>(want),
                              static_cast<off_t>(first * sizeof(uint64_t)));
  ::close(fd);
  EXPECT_EQ(got, want);
  size_t present = 0;
  for (uint64_t e : entries) present += (e >> 63) & 1;
  return present;
}

// Pages given back leave the process (the stretch given back holds no
// present page until read again) and stay readable with the file's bytes,
// read through the mapping or straight from the file; nothing past the
// mapping is read.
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
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  const size_t pages = bytes.size() / page;
  EXPECT_EQ(PresentPages(file.Data(), pages * page), pages);
  size_t givenBack = 0;
  for (size_t end : {size_t{100}, size_t{1} << 20, bytes.size() - 5, bytes.size() + 4096}) {
    const size_t upTo = std::min(end, bytes.size()) / page * page;
    const size_t stretch = upTo > givenBack ? upTo - givenBack : 0;
    if (stretch > 0) {
      EXPECT_EQ(PresentPages(file.Data() + givenBack, stretch), stretch / page);
    }
    file.GiveBack(end);
    if (stretch > 0) {
      EXPECT_EQ(PresentPages(file.Data() + givenBack, stretch), 0u) << "given back up to " << end;
      givenBack = upTo;
    }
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
