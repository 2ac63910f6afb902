// The race as the application shows it: starting and stopping the race with
// its race view (the client race world), and the race frame's part of the
// view (stepped, culled, drawn).
#include "app/FrameTimer.h"
#include "app/GameApp.h"
#include "app/VideoConfig.h"
#include "core/Log.h"
#include "database/Database.h"
#include "game/RaceDescriptor.h"
#include "game/RaceWorldHooks.h"
#include "game/ZDServer.h"
#include "race/WorldClient.h"
#include "render/MultiApiGraphic.h"
#include "sound/DXSound.h"

namespace {

// The display settings of the race view from the local settings: the row of
// "ConfigVideo" that "Options.ConfigVideo" names.
void ReadRaceDisplaySettings(Database* local, RaceDescriptor& descriptor) {
  if (local == nullptr) return;
  const int32_t configRow = local->GetIntData("Options.ConfigVideo", 1, 1);
  descriptor.textureDepth = local->GetIntData("ConfigVideo.TexDepth", 1, configRow);
  descriptor.textureFilter = local->GetIntData("ConfigVideo.TexFilter", 1, configRow);
  descriptor.farClip = static_cast<float>(local->GetIntData("ConfigVideo.FarClip", 1, configRow));
  descriptor.horseTextureDetail = local->GetIntData("ConfigVideo.LOD_Texture_Horse", 1, configRow);
  descriptor.worldTextureDetail = local->GetIntData("ConfigVideo.LOD_Texture_World", 1, configRow);
  descriptor.shadowDetail = local->GetIntData("ConfigVideo.LOD_Shadow", 1, configRow);
  descriptor.worldDetail = local->GetIntData("ConfigVideo.LOD_World", 1, configRow);
  descriptor.horseDetail = local->GetIntData("ConfigVideo.LOD_Horse", 1, configRow);
}

}  // namespace

void GameApp::StartRace(int32_t isServer) {
  if (server == nullptr) {
    Log("GameZD: there is no game server, no race is started\n");
    return;
  }
  if (server->RefuseRaceThatHasRun("StartRace")) return;
  // A view left from an earlier race that was never stopped goes first: the
  // server would otherwise keep feeding a view about to be replaced.
  if (raceWorld != nullptr) StopRace();
  // The view takes the runners' state the race server sends through its
  // received runners.
  RaceWorldHooks hooks = server->GetRaceWorldHooks();
  hooks.viewFlow = &WorldClientFlow;
  server->SetRaceWorldHooks(hooks);

  server->CreateRaceServer(isServer);
  RaceDescriptor& descriptor = server->GetRaceDescriptor();
  ReadRaceDisplaySettings(LocalDatabase(), descriptor);
  // Projected shadows are pictures of the horses drawn into textures; a
  // renderer that cannot draw into textures gives the horses the round
  // shadows instead.
  if (renderer != nullptr && !renderer->DrawsIntoTextures() && descriptor.shadowDetail >= 2)
    descriptor.shadowDetail = 1;
  // One view: the application shows the race on one screen.
  descriptor.viewSetting = 0;
  // The race world's extra word plays no part; the random seeder (a
  // pointer) does not fit in it on a 64-bit build.
  raceWorld = new WorldClient(&descriptor, renderer, soundOn != 0 ? sound : nullptr, 0, gui, server);
  if (video != nullptr) raceWorld->SetScreenViewport(video->screenViewport);
  raceWorld->SetupStart();
  server->FilterEntries(raceWorld->GetRaceId());
  server->SetRaceView(raceWorld);
  // The loading time does not enter the first race frame.
  if (frameTimer != nullptr) frameTimer->Reset();
}

void GameApp::StopRace() {
  if (server != nullptr) {
    server->ClearRaceView();
    server->DestroyRace();
  }
  ReleaseRaceView();
}

void GameApp::ReleaseRaceView() {
  if (raceWorld == nullptr) return;
  if (server != nullptr && server->GetRaceView() == raceWorld) server->ClearRaceView();
  delete raceWorld;
  raceWorld = nullptr;
}

void GameApp::StepRaceView(int32_t steps) {
  if (raceWorld == nullptr) return;
  raceWorld->Step(dt, steps);
  raceWorld->CullObjects();
}

void GameApp::DrawRaceView() {
  if (raceWorld != nullptr) raceWorld->Render();
}
