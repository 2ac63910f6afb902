#pragma once
// The names file of a compiled script file: "X.bxe.names" beside "X.bxe".
// A compiled file holds only the names its modules export; this file keeps
// the name of every function the compiler made, so that a program loaded
// from the compiled file names any function in its faults and stops.
//
// It is a plain chunk container: root chunk 1 holding the format version
// (int 1), the key of the compiled file it was written with (its container's
// size and CRC-32, as the loader reads it: a packed file inflated) and the
// code's instruction count (u32 each), the number of functions (int), then
// for each function in the order of the code its first instruction's
// address, the length of its name (u32 each) and the name's bytes, and an
// end-of-list item.
//
// The file is outside input, and only ever a help: a names file that is
// missing, belongs to another compiled file (its key differs: the compiled
// file was made again without it, or copied from elsewhere), is damaged, too
// large, or names something that is no function's start in the loaded code
// is ignored as a whole with one log line, and the program's functions are
// then named by their address.
#include <cstddef>
#include <cstdint>
#include <string>

class ChunkReader;
class ScriptFunctionNames;
class ScriptImage;

// What ties a names file to the compiled file it was written with.
struct ScriptFileKey {
  uint32_t size = 0;  // the container's bytes
  uint32_t crc = 0;   // their CRC-32

  static ScriptFileKey Of(const void* container, size_t size);
  bool operator==(const ScriptFileKey&) const = default;
};

class ScriptNamesFile {
public:
  // The largest names file read; a program's names take far less.
  static constexpr size_t kMaxFileBytes = size_t{16} << 20;
  // The bytes of a name that are kept (a fault report shows no more); the
  // rest of a longer name is left out.
  static constexpr uint32_t kMaxNameBytes = 200;

  // The names file that goes with the compiled file compiledPath.
  static std::string PathFor(const std::string& compiledPath);

  // Writes the names of a program whose compiled file has the given key
  // and code of codeCount instructions to path, replacing the file whole.
  // False (with a log line saying why) when it cannot be written; the old
  // file is then as it was, and its key tells the loader it is stale.
  // durable: the file reaches the disk before it replaces the old one (see
  // ChunkWriter::SetDurable).
  static bool Write(const std::string& path, const ScriptFileKey& key, uint32_t codeCount,
                    const ScriptFunctionNames& names, bool durable);

  // Reads the names file path for the program in image, loaded from a
  // compiled file with the given key, into *names. True when it was read;
  // false (with one log line saying why, and *names left empty) when it is
  // missing, stale, damaged or does not fit the code.
  static bool Read(const std::string& path, const ScriptFileKey& key, const ScriptImage& image,
                   ScriptFunctionNames* names);
  // The same from size bytes of a names file in memory (label names it in
  // the log).
  static bool ReadBytes(const void* data, size_t size, const std::string& label, const ScriptFileKey& key,
                        const ScriptImage& image, ScriptFunctionNames* names);

private:
  // Reads the container an open reader holds; path names it in the log.
  static bool ReadFrom(ChunkReader& reader, const std::string& path, const ScriptFileKey& key,
                       const ScriptImage& image, ScriptFunctionNames* names);
};
