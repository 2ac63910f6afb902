/*
 * Runs sound commands in one of two ways. A command can run at once through a single reused
 * record, or it can be queued as its own record, chained to the others and handed to the back end
 * as one list at Update, then freed. All records, the queue array and the device list come from
 * the interface's own memory block.
 */
#include "sound/SoundMultiAPI.h"

#include <new>

#include "sound/SoundDeviceInfo.h"
#include "sound/SoundNatives.h"

SoundMultiAPI::SoundMultiAPI(ScriptVM* program, void* window)
    : block_(MEMBLOCK_MANAGED, kBlockSize, "Sound Multi API Memory Block"), program_(program), window_(window) {
  command_ = new (block_.Alloc(sizeof(SoundCommand))) SoundCommand();
  queue_ = static_cast<SoundCommand**>(block_.Alloc(sizeof(SoundCommand*) * kQueueCapacity));
  for (int32_t i = 0; i < kQueueCapacity; ++i) queue_[i] = nullptr;
  if (program) RegisterSoundNatives(this, program);
}

SoundMultiAPI::~SoundMultiAPI() {
  block_.Free(command_);
  // Commands still in the queue are freed without being run.
  for (int32_t i = 0; i < queueCount_; ++i) block_.Free(queue_[i]);
  block_.Free(queue_);
  FreeDevices();
}

void SoundMultiAPI::FreeDevices() {
  if (devices_) {
    for (int32_t i = 0; i < deviceCount_ && i < kMaxDevices; ++i) block_.Free(devices_[i]);
    block_.Free(devices_);
  }
  devices_ = nullptr;
  deviceCount_ = 0;
}

void SoundMultiAPI::Command(int32_t code, void* params, SoundCommand* next) {
  // Every immediate command overwrites the same record, so its fields hold only the latest call.
  command_->code = code;
  command_->params = params;
  command_->next = next;
  ProcessCommands(command_);
}

void SoundMultiAPI::PostCommand(int32_t code, void* params) { Command(code, params, nullptr); }

bool SoundMultiAPI::QueueCommand(int32_t code, void* params) {
  if (queueCount_ >= queueCapacity_) return false;
  void* memory = block_.Alloc(sizeof(SoundCommand));
  if (!memory) return false;
  SoundCommand* c = new (memory) SoundCommand();
  c->code = code;
  c->params = params;
  // Linking the previous tail makes the queue a single chain, so ProcessCommands(queue_[0]) sees
  // the commands in the order they were queued.
  if (queueCount_ > 0) queue_[queueCount_ - 1]->next = c;
  queue_[queueCount_++] = c;
  return true;
}

void SoundMultiAPI::Update() {
  if (queueCount_ == 0) return;
  ProcessCommands(queue_[0]);
  for (int32_t i = 0; i < queueCount_; ++i) {
    block_.Free(queue_[i]);
    queue_[i] = nullptr;
  }
  queueCount_ = 0;
}
