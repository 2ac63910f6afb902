#pragma once
// The sound interface of the engine. Whoever wants a sound fills a
// SoundParams record and has the interface run a SoundCommand with its code;
// results come back in the record. The one back end is DXSound.
//
// The interface owns the memory block from which it and its back end
// allocate everything, a command record of its own, a queue of commands run
// at the next Update, the switch of unpositioned sounds and the device list
// of the last enumeration.
#include <cstdint>

#include "core/MemoryBlock.h"
#include "sound/SoundCommand.h"

class ScriptVM;
class ProgressBar;
struct SoundDeviceInfo;

class SoundMultiAPI {
public:
  static constexpr int32_t kQueueCapacity = 256;
  static constexpr int32_t kMaxDevices = 16;
  static constexpr int32_t kBlockSize = 8 * 1024 * 1024;

  // program (may be null: no natives) is the script program the sound
  // natives are registered on; window is kept for the back end.
  SoundMultiAPI(ScriptVM* program, void* window);
  virtual ~SoundMultiAPI();
  SoundMultiAPI(const SoundMultiAPI&) = delete;
  SoundMultiAPI& operator=(const SoundMultiAPI&) = delete;

  // Sets up the music player on the mp3 files of folder: 1, or 0 on failure.
  virtual int32_t InitMp3Player(const char* folder) = 0;
  // Runs a chain of commands in order.
  virtual void ProcessCommands(SoundCommand* first) = 0;
  // Runs one command at once (next = null) through the own record.
  virtual void PostCommand(int32_t code, void* params);
  // Once a frame: runs and frees the queued commands.
  virtual void Update();
  // 1 when the current music file has played to its end.
  virtual int32_t IsMp3Ended() = 0;
  // Plays the next file of the playlist: 1, or 0 when it is empty.
  virtual int32_t NextMp3() { return 0; }
  // 1 when the back end is ready to play.
  virtual int32_t IsInitialized() const { return 0; }

  // Runs one command at once through the own record, with next as given.
  void Command(int32_t code, void* params, SoundCommand* next);
  // Appends a command for the next Update; false when the queue is full or
  // no memory is left.
  bool QueueCommand(int32_t code, void* params);
  int32_t QueuedCount() const { return queueCount_; }

  // The bar the loading natives step (null: none).
  void SetProgressBar(ProgressBar* bar) { progress_ = bar; }
  ProgressBar* GetProgressBar() const { return progress_; }

  // The word SC_SetValue writes.
  int32_t UserValue() const { return userValue_; }
  // Unpositioned sounds play only while this is 1.
  int32_t Sound2DOn() const { return sound2D_; }
  void SetSound2DOn(int32_t on) { sound2D_ = on; }

  MemoryBlock* Block() { return &block_; }
  ScriptVM* Program() const { return program_; }
  void* Window() const { return window_; }

protected:
  // Frees the device records of the last enumeration.
  void FreeDevices();

  MemoryBlock block_;
  SoundCommand* command_ = nullptr;
  int32_t userValue_ = 0;
  int32_t queueCapacity_ = kQueueCapacity;
  int32_t queueCount_ = 0;
  SoundCommand** queue_ = nullptr;
  int32_t sound2D_ = 1;
  int32_t deviceCount_ = 0;
  SoundDeviceInfo** devices_ = nullptr;
  ProgressBar* progress_ = nullptr;
  ScriptVM* program_ = nullptr;
  void* window_ = nullptr;
};
