// The PC evaluation: after a start that showed the setup dialog, the
// renderer measures the machine and the automatic display quality is written
// into the local settings.
#include "app/DisplayQuality.h"
#include "app/GameApp.h"
#include "app/VideoConfig.h"
#include "core/Log.h"
#include "database/Database.h"
#include "render/MultiApiGraphic.h"

void GameApp::EvaluatePcDefaults() {
  if (setupShown == 0 || renderer == nullptr) return;
  PcEvaluation evaluation;
  renderer->EvaluatePC(&evaluation);
  Log("---- PC Eval ---------\nHTnL : %i, RAM texture : %.1f, Ktris : %i\n, ", evaluation.hardwareTnL,
      static_cast<double>(evaluation.textureMemory), evaluation.vertexRate);

  // Settings that did not load have no rows to take the values.
  Database* local = LocalDatabase();
  if (local == nullptr || !localLoaded_) return;
  DeviceCaps caps;
  caps.adapter = video != nullptr ? video->adapter : 0;
  renderer->GetDeviceCaps(&caps);
  const DisplayQuality q = ChooseDisplayQuality(evaluation, caps);

  // In memory only: the file gets them with the device flags at the
  // shutdown, or at the next save of the settings.
  const int32_t row = DisplayQuality::kAutomaticRow;
  local->SetIntData("Options.ConfigVideo", 1, 1, row);
  local->SetIntData("ConfigVideo.TexDepth", 1, row, q.texDepth);
  local->SetIntData("ConfigVideo.TexFilter", 1, row, q.texFilter);
  local->SetIntData("ConfigVideo.LOD_Shadow", 1, row, q.lodShadow);
  local->SetIntData("ConfigVideo.FarClip", 1, row, q.farClip);
  local->SetIntData("ConfigVideo.LOD_World", 1, row, q.lodWorld);
  local->SetIntData("ConfigVideo.LOD_Horse", 1, row, q.lodHorse);
  local->SetIntData("ConfigVideo.LOD_Texture_World", 1, row, q.lodTextureWorld);
  local->SetIntData("ConfigVideo.LOD_Texture_Horse", 1, row, q.lodTextureHorse);
}
