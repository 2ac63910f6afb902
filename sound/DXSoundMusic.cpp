// The music player of the back end: a playlist of the mp3 files of one
// folder in shuffled order, played one at a time by the output's music
// stream. The scripts poll for the end of a file and ask for the next one.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "core/FileList.h"
#include "core/Log.h"
#include "platform/CrtRandom.h"
#include "platform/PathResolver.h"
#include "sound/DXSound.h"
#include "sound/SoundParams.h"
#include "sound/SoundVolume.h"

int32_t DXSound::InitMp3Player(const char* folder) {
  if (musicReady_ || !initialised_ || !folder) return 0;
  device_.MakeCurrent();

  char pattern[1024];
  std::snprintf(pattern, sizeof(pattern), "%s/*.mp3", folder);
  // Regular files only: a pipe, a device or a folder named like an mp3 is
  // no music.
  FileList files(pattern, &block_, FileList::Kinds::kRegularFiles);
  FreeMusic();
  playlistCapacity_ = files.Count();
  if (playlistCapacity_ > 0) {
    playlist_ = static_cast<char**>(block_.Alloc(sizeof(char*) * static_cast<size_t>(playlistCapacity_)));
    if (!playlist_) {
      playlistCapacity_ = 0;
      return 0;
    }
    for (int32_t i = 0; i < playlistCapacity_; ++i) playlist_[i] = nullptr;
  }
  currentMp3_ = 0;

  // The shuffle draws from the generator of visual effects, so that music
  // never moves the game's own random numbers.
  platform::VisualRandom().Seed(shuffleSeedSet_ ? shuffleSeed_ : static_cast<uint32_t>(std::time(nullptr)));
  for (int32_t i = 0; i < files.Count(); ++i) {
    char path[1024];
    std::snprintf(path, sizeof(path), "%s/%s", folder, files.Name(i));
    AddMp3(path);
  }

  // The decoder thread keeps a playback device fed; a loopback device is
  // fed by Update alone, so that its mix stays exactly repeatable.
  if (!music_.Create(&device_, !device_.IsLoopback())) return 0;
  music_.SetLevel(mp3Level_);
  musicReady_ = true;
  Log("<SoundAPI>\tMp3 player initialized.\n");
  return 1;
}

void DXSound::FreeMusic() {
  music_.Destroy();
  musicReady_ = false;
  for (int32_t i = 0; playlist_ && i < playlistCapacity_; ++i) block_.Free(playlist_[i]);
  block_.Free(playlist_);
  playlist_ = nullptr;
  playlistCapacity_ = 0;
  playlistCount_ = 0;
  currentMp3_ = 0;
  mp3StopPosition_ = 0;
}

void DXSound::AddMp3(const char* name) {
  if (playlistCount_ >= playlistCapacity_ || !name || !*name) return;
  int32_t start = platform::VisualRandom().Next() % playlistCapacity_;
  int32_t place = -1;
  for (int32_t k = 0; k < playlistCapacity_; ++k) {
    int32_t i = (start + k) % playlistCapacity_;
    if (!playlist_[i]) {
      place = i;
      break;
    }
  }
  if (place < 0) return;
  size_t length = std::strlen(name);
  char* copy = static_cast<char*>(block_.Alloc(length + 1));
  if (!copy) return;
  std::memcpy(copy, name, length + 1);
  playlist_[place] = copy;
  ++playlistCount_;
  Log("<SoundAPI>\tMp3 [%i] added ( %s ).\n", place, copy);
}

int32_t DXSound::NextMp3() {
  if (!initialised_ || playlistCount_ == 0) return 0;
  device_.MakeCurrent();
  currentMp3_ = (currentMp3_ + 1) % playlistCount_;
  PlayMp3File(playlist_[currentMp3_]);
  return 1;
}

void DXSound::PlayMp3File(const char* name) {
  if (!name || !musicReady_) return;
  std::string path = platform::ResolvePath(name);
  if (!platform::FileExists(name)) return;
  // A file that does not decode leaves the current one as it was.
  if (!music_.Load(path.c_str())) return;
  mp3StopPosition_ = music_.LengthFrames();
  music_.Play();
}

void Mp3BareName(const char* path, char* out, size_t size) {
  if (!out || size == 0) return;
  out[0] = '\0';
  if (!path) return;
  const char* start = path;
  for (const char* c = path; *c; ++c)
    if (*c == '/' || *c == '\\') start = c + 1;
  const char* dot = std::strrchr(start, '.');
  size_t length = dot ? static_cast<size_t>(dot - start) : std::strlen(start);
  if (length >= size) length = size - 1;
  std::memcpy(out, start, length);
  out[length] = '\0';
}

void DXSound::GetMp3FileName(SoundParams* p) {
  text_[0] = '\0';
  int32_t index = p->handle;
  if (index >= 0 && index < playlistCount_ && index < playlistCapacity_ && playlist_[index])
    Mp3BareName(playlist_[index], text_, kTextBufferSize);
  // The address of the name goes back in the record's text field (a
  // pointer does not fit the sample index).
  p->name = text_;
}

void DXSound::RunMusicCommand(int32_t code, SoundParams* p) {
  switch (code) {
    case SC_AddMp3: AddMp3(p->name); return;
    case SC_NextMp3: NextMp3(); return;
    case SC_GetMp3FileName: GetMp3FileName(p); return;
    case SC_GetNumLoadedMp3: p->flag = playlistCount_; return;
    case SC_GetCurrentMp3Index: p->flag = currentMp3_; return;
    default: break;
  }
  // The player's own codes need the player.
  if (!musicReady_) {
    if (code == SC_GetMp3Volume) p->value = 0.0f;
    return;
  }
  switch (code) {
    case SC_PlayMp3: music_.Play(); break;
    case SC_StopMp3: music_.Stop(); break;
    case SC_PauseMp3: music_.Pause(); break;
    case SC_SetMp3Volume:
      mp3Level_ = VolumeFactorToLevel(p->value);
      music_.SetLevel(mp3Level_);
      break;
    case SC_GetMp3Volume: p->value = VolumeLevelToFactor(mp3Level_); break;
    default: break;
  }
}

int32_t DXSound::IsMp3Ended() {
  if (!musicReady_) return 1;
  if (!music_.HasFile()) return 0;
  device_.MakeCurrent();
  return music_.Ended() ? 1 : 0;
}
