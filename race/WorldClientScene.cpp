// What the race view loads besides its runners: the world scene (lowered a
// quarter unit, advertising boards seen from both sides), the sky with its
// cloud layers, the lighting by the weather, the horses' texture layers from
// the runners' stables, the sound world's emitters of the race, and the
// placed objects (start car or gate, fault flag, distance markers, camera
// vehicle, hurdles, debug mesh).
#include <cstdio>
#include <cstring>

#include "core/Log.h"
#include "database/DatabaseManager.h"
#include "database/DatabaseObject.h"
#include "game/RaceDescriptor.h"
#include "game/ZDServer.h"
#include "platform/CrtRandom.h"
#include "race/ActorWorld.h"
#include "race/HorseModel.h"
#include "race/HorseModels.h"
#include "race/HorseShadows.h"
#include "race/HorseSoundEmitters.h"
#include "race/RaceActor.h"
#include "race/TrackSpline.h"
#include "race/WorldClient.h"
#include "render/MultiApiGraphic.h"
#include "scene/AnimationInstance.h"
#include "scene/LodInstance.h"
#include "scene/MaterialSet.h"
#include "scene/SceneBlock.h"
#include "scene/SceneData.h"
#include "scene/SceneObject.h"
#include "sound/SoundWorld.h"

namespace {

// The world scene's advertising pictures: their boards are seen from both
// sides.
constexpr const char* kAdvertising[] = {"pub01.tga", "pub02.tga", "pub03.tga", "pub04.tga"};

// True only when the path ends in one of the advertising names and is longer than that name. So
// "Textures/pub02.tga" matches, while "pub02.tga" alone or "pub05.tga" does not. A null path never
// matches.
bool IsAdvertising(const char* path) {
  if (path == nullptr) return false;
  const size_t length = std::strlen(path);
  for (const char* suffix : kAdvertising) {
    const size_t n = std::strlen(suffix);
    if (length > n && std::strcmp(path + length - n, suffix) == 0) return true;
  }
  return false;
}

// Returns null when there is no server, no database manager, or no such database in the manager,
// and every caller then skips its database work.
DatabaseObject* GameDatabase(ZDServer* server) {
  if (server == nullptr) return nullptr;
  DatabaseManager* databases = server->GetDatabaseManager();
  return databases != nullptr ? databases->GetDatabase(server->GetGameDatabase()) : nullptr;
}

// A fresh value of the C library's generator as a fraction 0..1.
float Chance() { return static_cast<float>(platform::CrtRand()) / 32767.0f; }

// Every material in the object's set takes the mode. An object without a material set is left
// untouched.
void SetMaterialCull(SceneObject* object, int32_t cullMode) {
  MaterialSet* materials = object != nullptr ? object->Materials() : nullptr;
  for (int32_t i = 0; materials != nullptr && i < materials->MaterialCount(); ++i)
    materials->Material(i)->cullMode = cullMode;
}

// The filter bits of one material for a texture filter setting.
void FilterMaterial(MaterialDesc* material, int32_t setting) {
  if (material == nullptr) return;
  const bool twoStages = material->stageCount > 1;
  for (TextureStageDesc& stage : material->stages) {
    // Every stage first loses the bits of 0x400048, then gains the setting's bits: 1 sets 0x40, 2
    // sets 0x48, and 3 sets 0x48 on a material with more than one stage or 0x400040 otherwise.
    // Setting 0 or any other value leaves the bits cleared.
    stage.samplerFlags &= ~0x400048u;
    if (setting == 1) stage.samplerFlags |= 0x40u;
    if (setting == 2) stage.samplerFlags |= 0x48u;
    if (setting == 3) stage.samplerFlags |= twoStages ? 0x48u : 0x400040u;
  }
}

}  // namespace

void WorldClient::LoadWorldScene() {
  char folder[260] = {0};
  // With no folder, or an empty one, worldScene_ is left as it was.
  if (!GetWorldFolder(folder, sizeof folder, descriptor_->worldDetail) || folder[0] == 0) return;
  SceneObjectOptions options;
  options.textureFormat = descriptor_->textureDepth;
  options.textureDetail = descriptor_->worldTextureDetail;
  options.executeNow = renderer_ != nullptr;
  worldScene_ = new SceneObject(&worldBlock_, renderer_, folder, options);
  // The first level of every animation is lowered a quarter unit.
  for (int32_t a = 0; a < worldScene_->AnimationCount(); ++a) {
    AnimationInstance* animation = worldScene_->Animation(a);
    LodInstance* level = animation != nullptr && animation->LevelCount() > 0 ? animation->Level(0) : nullptr;
    if (level == nullptr) continue;
    // The level's centre and the translation row of its matrix move together, so the bounds follow
    // what is drawn. Animations without levels are skipped.
    level->centre.y -= 0.25f;
    level->levelMatrix.m[3][1] -= 0.25f;
  }
  // Advertising boards are drawn from both sides.
  SceneData* scene = worldScene_->Scene();
  MaterialSet* materials = worldScene_->Materials();
  for (int32_t i = 0; scene != nullptr && materials != nullptr && i < scene->GetMaterialCount(); ++i) {
    const SceneMaterial* material = scene->GetMaterial(i);
    // A material is judged by the first frame of its first stage's texture. The index check keeps
    // to materials that also exist in the object's material set.
    SceneTexture* texture = scene->GetTexture(material->stages[0].textureIndex);
    if (texture != nullptr && IsAdvertising(texture->FramePath(0)) && i < materials->MaterialCount())
      materials->Material(i)->cullMode = CULL_NONE;
  }
}

void WorldClient::LoadSky() {
  SceneObjectOptions options;
  options.textureFormat = descriptor_->textureDepth;
  options.textureDetail = descriptor_->worldTextureDetail;
  // Nothing is uploaded at construction, so the cloud textures can be renamed before the upload
  // chains run below.
  options.executeNow = false;
  sky_ = new SceneObject(&skyBlock_, renderer_, kSkyFile, options);
  MaterialSet* materials = sky_->Materials();
  // In wet weather the cloud layers (textures 1 to 5) take the cloudy
  // pictures; each record keeps its own name afterwards.
  static constexpr int kCloudy[5] = {0, 1, 3, 4, 2};
  // Texture i + 1 takes nuageux_0 followed by kCloudy[i], so textures 1 to 5 get pictures 0, 1, 3,
  // 4 and 2; texture 3, for example, takes nuageux_03.tga. A saved entry left null marks a texture
  // that was not renamed.
  const char* saved[5] = {};
  char cloudy[5][64];
  // Wet means a weather value above kRainWeather; the same test decides the rain emitter in
  // SetUpSounds.
  const bool wet = weather_ > kRainWeather;
  for (int i = 0; wet && materials != nullptr && i < 5; ++i) {
    TextureDesc* texture = materials->Texture(i + 1);
    if (texture == nullptr || texture->nameList == nullptr) continue;
    std::snprintf(cloudy[i], sizeof cloudy[i], "Textures/fond_ciel/nuageux_0%i.tga", kCloudy[i]);
    saved[i] = texture->nameList[0];
    texture->nameList[0] = cloudy[i];
  }
  // The uploads run while the cloudy names are in place. Without a renderer nothing is uploaded.
  if (renderer_ != nullptr) {
    renderer_->Execute(sky_->UploadChain());
    if (materials != nullptr) renderer_->Execute(materials->UploadChain());
  }
  // The cloudy names live in this function's local buffers, so the original pointers must go back
  // before it returns.
  for (int i = 0; i < 5; ++i)
    if (saved[i] != nullptr) materials->Texture(i + 1)->nameList[0] = saved[i];
  // The sky is drawn first, without the depth buffer.
  for (int32_t i = 0; materials != nullptr && i < materials->MaterialCount(); ++i) {
    MaterialDesc* material = materials->Material(i);
    material->depth.apply = ZAPPLY_MODE;
    material->depth.mode = ZMODE_OFF;
    material->depth.compare = ZCMP_LESS_EQUAL;
    material->cullMode = CULL_CCW;
  }
  // LightWorld needs the world scene: called before LoadWorldScene, it changes nothing.
  LightWorld();
}

void WorldClient::LightWorld() {
  if (worldScene_ == nullptr) return;
  LightSet* lights = worldScene_->Lights().First();
  if (lights == nullptr || lights->UsedCount() == 0) return;
  Light& light = lights->lights[0];
  for (int c = 0; c < 3; ++c) {
    // With weather_ at 1, ambient falls from 0.6 to 0.2 and diffuse from 0.9 to 0.5 in each
    // channel, while specular stays 0.9. Only the first light of the first set changes.
    light.ambient[c] = 0.6f - 0.4f * weather_;
    light.diffuse[c] = 0.9f - 0.4f * weather_;
    light.specular[c] = 0.9f;
  }
  lights->id = 0;  // defined again with its new colours
}

void WorldClient::NameHorseTextures() {
  DatabaseObject* game = GameDatabase(server_);
  if (game == nullptr || horses_ == nullptr) return;
  // A missing string becomes an empty one, so no layer name is null.
  const auto text = [&](const char* path, int32_t key) {
    const char* s = game->GetStringData(path, ROW_KEY, key);
    return s != nullptr ? s : "";
  };
  // (hue, saturation, lightness offset) of a colour row.
  const auto colour = [&](int32_t id, float out[3]) {
    out[0] = game->GetFloatData("DefaultColors.Hue", ROW_KEY, id);
    // Saturation and lightness are stored as whole percentages, so 50 becomes 0.5.
    out[1] = static_cast<float>(game->GetIntData("DefaultColors.Sat", ROW_KEY, id)) / 100.0f;
    out[2] = static_cast<float>(game->GetIntData("DefaultColors.Lum", ROW_KEY, id)) / 100.0f;
  };
  const int32_t type = raceType_;
  Join& entries = server_->Col(GameColumn::CurrentRace_Inscriptions_CurrentRace_Inscriptions_ID);
  // Covers only runners known both to the models and to the race, the smaller of RunnerCount and
  // runnerCount_.
  for (int32_t i = 0; i < horses_->RunnerCount() && i < runnerCount_; ++i) {
    // The runner's horse, from its entry (in grid order) as the runners
    // take it.
    int32_t horse = server_->Col(GameColumn::CurrentRace_Inscriptions_fkIDCheval).GetInt(
        entries.GetInt(i, ROW_SORTED), ROW_KEY);
    // An entry without a horse gives runner i horse i + 1, and a horse without a stable takes the
    // silks of stable 37.
    if (horse == 0) horse = i + 1;
    int32_t stable = game->GetIntData("Chevaux.fkIDEcurie", ROW_KEY, horse);
    if (stable == 0) stable = 37;
    Log("[WorldClient] start %i: horse %i, silks of stable %i\n", i + 1, horse, stable);
    float background[3][3];
    float drawing[3][3];
    int32_t pattern[3];
    // Column c + 1 of the stable gives background colour, drawing colour and pattern c. Pattern 0
    // feeds TGA_Jockey_Casaque, 1 feeds TGA_Jockey_Manche and 2 feeds TGA_Jockey_Toque.
    for (int c = 0; c < 3; ++c) {
      char path[64];
      std::snprintf(path, sizeof path, "Ecurie.fkIDCouleurFond%i", c + 1);
      colour(game->GetIntData(path, ROW_KEY, stable), background[c]);
      std::snprintf(path, sizeof path, "Ecurie.fkIDCouleurDessin%i", c + 1);
      colour(game->GetIntData(path, ROW_KEY, stable), drawing[c]);
      std::snprintf(path, sizeof path, "Ecurie.fkIDDessin%i", c + 1);
      pattern[c] = game->GetIntData(path, ROW_KEY, stable);
    }
    // The coat: coat picture, markings, number, harness, then extras.
    const char* names[kTextureLayerCount] = {};
    int32_t count = 0;
    const int32_t coat = game->GetIntData("Chevaux.Robe", ROW_KEY, horse);
    // The coat picture is always the first layer. A coat whose markings key is 0 gets no markings
    // layer.
    names[count++] = text("TGA_Cheval.Nom", game->GetIntData("TGA_Robe.fkIDTGA_Robe", ROW_KEY, coat));
    const int32_t markings = game->GetIntData("TGA_Robe.fkIDTGA_Tache", ROW_KEY, coat);
    if (markings != 0) names[count++] = text("TGA_Cheval.Nom", markings);
    char number[64];
    std::snprintf(number, sizeof number, "Textures/horse/numeros/%i.tga", i + 1);
    names[count++] = number;
    // Harness row 9 in general. In trot harness races it is row 13 with chance 0.6, otherwise row
    // 14.
    int32_t harness = 9;
    if (type == kRaceTrotHarness) harness = Chance() < 0.6f ? 13 : 14;
    names[count++] = text("TGA_Cheval.Nom", harness);
    // Rows 10 to 12 are each added with chance 0.3 while layers remain, so a horse has three to
    // seven layers when kTextureLayerCount allows seven.
    for (int32_t extra = 10; extra <= 12 && count < kTextureLayerCount; ++extra)
      if (Chance() < 0.3f) names[count++] = text("TGA_Cheval.Nom", extra);
    horses_->SetTextureLayers(horses_->CoatTexture(i), names, count);

    // The silks: body, jacket pattern, sleeves, their pattern, cap, its
    // pattern, each coloured by the stable's colours.
    const char* rider[kTextureLayerCount] = {
        text("TGA_Jockey.Nom", 1), text("TGA_Jockey_Casaque.Nom", pattern[0]),
        text("TGA_Jockey.Nom", 3), text("TGA_Jockey_Manche.Nom", pattern[1]),
        text("TGA_Jockey.Nom", 4), text("TGA_Jockey_Toque.Nom", pattern[2])};
    // Layer 2c takes the stable's background colour c and layer 2c + 1 its drawing colour c. For
    // example, layer 3, the TGA_Jockey_Manche pattern, is tinted by drawing[1].
    float colours[kTextureLayerCount][3];
    for (int c = 0; c < 3; ++c) {
      for (int k = 0; k < 3; ++k) {
        colours[2 * c][k] = background[c][k];
        colours[2 * c + 1][k] = drawing[c][k];
      }
    }
    horses_->SetTextureLayers(horses_->RiderTexture(i), rider, kTextureLayerCount, colours);
  }
  // Three single-layer textures shared by every runner: jockey rows 1 and 5, and the first sulky
  // row by index. A missing name becomes empty.
  const char* shared[3] = {text("TGA_Jockey.Nom", 1), text("TGA_Jockey.Nom", 5),
                           game->GetStringData("TGA_Sulky.Nom", ROW_INDEX, 0)};
  for (int32_t k = 0; k < 3; ++k) {
    const char* name = shared[k] != nullptr ? shared[k] : "";
    horses_->SetTextureLayers(horses_->Shared(k), &name, 1);
  }
}

void WorldClient::SetUpSounds() {
  if (soundWorld_ == nullptr) return;
  struct Spec {
    int32_t which;
    const char* group;
    float minimum;
    float maximum;
  };
  const Spec specs[kEmitterCount] = {{kEmitterGait, "SND_HORSE", 8.0f, 100.0f},
                                     {kEmitterAmbiance, "SND_HORSE_AMBIANCE", 20.0f, 500.0f},
                                     {kEmitterStart, "SND_START", 1.5f, 500.0f},
                                     {kEmitterRain, "SND_RAIN", 0.5f, 50.0f}};
  // The race's emitters take the places after the actors' emitters. Gait, ambiance, start and rain
  // are tried in that order.
  int32_t place = actors_->ActorEmitterCount();
  soundWorld_->ReserveEmitters(place + kEmitterCount);
  actors_->ReserveFreeActors(kEmitterCount);
  // The race's own emitters take the places after the actors' emitters.
  soundWorld_->ReserveEmitters(place + kEmitterCount);
  int32_t free = 0;
  for (const Spec& spec : specs) {
    // Trot races get no start emitter and dry weather no rain emitter. A skipped spec uses neither
    // a place nor a free actor.
    if (spec.which == kEmitterStart && IsTrotRace(raceType_)) continue;
    if (spec.which == kEmitterRain && !(weather_ > kRainWeather)) continue;
    MemoryBlock* block = soundWorld_->Block();
    WorldSoundEmitter* emitter = nullptr;
    switch (spec.which) {
      case kEmitterGait: emitter = new (block) GaitSoundEmitter(sound_, this); break;
      case kEmitterAmbiance: emitter = new (block) AmbianceSoundEmitter(sound_, this); break;
      case kEmitterStart: emitter = new (block) StartSoundEmitter(sound_, this); break;
      default: emitter = new (block) RainSoundEmitter(sound_, this); break;
    }
    if (emitter == nullptr) continue;
    // Once the places run out, the new emitter is deleted and no later spec is tried.
    if (place >= soundWorld_->EmitterCount()) {
      delete emitter;
      break;
    }
    emitter->SetGroup(soundWorld_->FindGroup(spec.group));
    emitter->SetMinDistance(spec.minimum);
    emitter->SetMaxDistance(spec.maximum);
    soundWorld_->SetEmitter(place, emitter);
    if (soundWorld_->GetEmitter(place) != emitter) {
      // No place for it: the sound world would never free it.
      delete emitter;
      continue;
    }
    ++place;
    emitters_[spec.which] = emitter;
    // Each placed emitter goes to the next free actor, counted from 0 over placed emitters only.
    if (Actor* actor = actors_->CreateFreeActor(free++)) actor->SetEmitter(emitter);
  }
  // place now counts the actors' emitters plus the race emitters actually placed.
  soundWorld_->ActivateEmitters(place);
}

SceneObject* WorldClient::LoadObject(const char* fileName, int32_t cullMode) {
  SceneObjectOptions options;
  options.textureFormat = descriptor_->textureDepth;
  options.textureDetail = descriptor_->worldTextureDetail;
  options.executeNow = renderer_ != nullptr;
  SceneObject* object = new SceneObject(&block_, renderer_, fileName, options);
  // A cullMode of 0 keeps the cull modes the file gives.
  if (cullMode != 0) SetMaterialCull(object, cullMode);
  return object;
}

void WorldClient::LoadPlacedObjects() {
  carSpeed_ = 9.0f;
  carPosition_ = 0.0f;
  carVisible_ = true;
  // Trot races get the start car, other races the gate. The gate file follows the track direction,
  // and -1 takes the left gate.
  if (IsTrotRace(raceType_)) {
    car_ = LoadObject(kCarFile, 0);
  } else {
    gate_ = LoadObject(track_->GetDirection() == -1 ? kGateLeftFile : kGateRightFile, 0);
  }
  flag_ = LoadObject(kFaultFlagFile, CULL_NONE);
  distance_ = LoadObject(kDistanceFile, CULL_CCW);
  DatabaseObject* game = GameDatabase(server_);
  // Without the game database the distance is 0, so no camera vehicle is loaded.
  cameraDistance_ = game != nullptr ? game->GetFloatData("Pistes.Distance_Camera", ROW_KEY, track_->GetTrackId()) : 0.0f;
  wheelAngle_ = 0.0f;
  gateAngle_ = 0.0f;
  // Only a non-zero camera distance on a racecourse of kind 3 loads the camera vehicle. It and the
  // hurdle share the world scene's lights only when that scene exists.
  if (cameraDistance_ != 0.0f && track_->GetRacecourseKind() == 3) {
    cameraVehicle_ = LoadObject(kCameraVehicleFile, 0);
    if (worldScene_ != nullptr) cameraVehicle_->ShareLights(worldScene_);
  }
  if (raceType_ == kRaceHurdles) {
    // Odd racecourse ids take haie_01 and even ids haie_02. hurdleCentre_ stays unchanged when the
    // hurdle has no animation level.
    hurdle_ = LoadObject(track_->GetRacecourseId() % 2 != 0 ? "msh/hippo/blocks/haie_01.msh"
                                                           : "msh/hippo/blocks/haie_02.msh",
                         0);
    AnimationInstance* animation = hurdle_->AnimationCount() > 0 ? hurdle_->Animation(0) : nullptr;
    if (animation != nullptr && animation->LevelCount() > 0) hurdleCentre_ = animation->Level(0)->centre;
    if (worldScene_ != nullptr) hurdle_->ShareLights(worldScene_);
  }
  debug_ = LoadObject(kDebugFile, 0);
}

void WorldClient::UseProjectedShadows() {
  if (!ProjectedShadows() || horses_ == nullptr) return;
  // Every horse model is handed the first material of the projected shadow mesh. Nothing changes
  // without projected shadows, horses or that material.
  SceneObject* mesh = shadows_->Projected()->Object();
  MaterialDesc* material = mesh->Materials() != nullptr ? mesh->Materials()->Material(0) : nullptr;
  if (material == nullptr) return;
  for (int32_t i = 0; i < horses_->RunnerCount(); ++i) {
    HorseModel* model = horses_->Model(i);
    if (model == nullptr) continue;
    model->UseProjectedMaterial(*material);
    // The light may make the mesh's ground vectors turn either way round.
    model->ProjectedMaterial().cullMode = CULL_NONE;
  }
}

void WorldClient::ApplyTextureFilter(int32_t setting) {
  MaterialSet* world = worldScene_ != nullptr ? worldScene_->Materials() : nullptr;
  // World materials come first. Then, per runner, come its kMaterialsPerRunner materials and its
  // model's shadow and projected materials, and last the highlight material. Without horses, only
  // the world is filtered.
  for (int32_t i = 0; world != nullptr && i < world->MaterialCount(); ++i) FilterMaterial(world->Material(i), setting);
  if (horses_ == nullptr) return;
  for (int32_t r = 0; r < horses_->RunnerCount(); ++r) {
    for (int32_t k = 0; k < HorseModels::kMaterialsPerRunner; ++k) FilterMaterial(horses_->Material(r, k), setting);
    if (HorseModel* model = horses_->Model(r)) {
      FilterMaterial(&model->ShadowMaterial(), setting);
      FilterMaterial(&model->ProjectedMaterial(), setting);
    }
  }
  FilterMaterial(horses_->HighlightMaterial(), setting);
}
