// The sound content of the actor world: every sound of the race scene, its
// categories with their pick weights and the groups of categories.
#include <cstring>

#include "core/Log.h"
#include "database/DatabaseManager.h"
#include "database/Join.h"
#include "database/Query.h"
#include "database/Subset.h"
#include "race/ActorWorld.h"
#include "sound/SoundCategory.h"
#include "sound/SoundCommand.h"
#include "sound/SoundGroup.h"
#include "sound/SoundMultiAPI.h"
#include "sound/SoundParams.h"
#include "sound/SoundWorld.h"
#include "sound/WorldSound.h"

namespace {

// The level passed to every LogLevel call in this file.
constexpr uint32_t kLog = 4;

// A subset of source with every column of one table, filled by a query on
// one int condition; the caller frees query and subset.
struct FilteredTable {
  int32_t subset = 0;
  int32_t query = 0;
};

// Either handle may come back 0 if the subset or query could not be made, and Free skips zeros.
FilteredTable Filter(DatabaseManager* dbm, int32_t source, const char* table, const char* path, int32_t value) {
  FilteredTable out;
  out.subset = dbm->CreateSubset("ActorWorld filter", source);
  Subset* subset = dbm->AsSubset(out.subset);
  if (!subset) return out;
  if (TableSubset* view = subset->SelectTable(table)) view->SelectColumns("*");
  out.query = dbm->CreateQuery(out.subset);
  if (Query* query = dbm->GetQuery(out.query)) {
    query->SelectTable(table);
    query->SelectWhereInt(path, QueryCondition::kEqual, value);
    query->Execute(false);
  }
  return out;
}

void Free(DatabaseManager* dbm, const FilteredTable& t) {
  if (t.query) dbm->DeleteQuery(t.query);
  if (t.subset) dbm->DeleteDatabase(t.subset);
}

// A missing join yields an empty string or 0 instead of being dereferenced.
const char* Text(Join* join, int32_t row) { return join ? join->GetString(row, ROW_INDEX) : ""; }
int32_t Int(Join* join, int32_t row) { return join ? join->GetInt(row, ROW_INDEX) : 0; }

}  // namespace

void ActorWorld::BuildSounds(int32_t subsetB) {
  int32_t jFile = databases_->CreateJoin(subsetB, "STA_sounds.sound_sz_filename");
  int32_t jId = databases_->CreateJoin(subsetB, "STA_sounds.IDsound");
  int32_t jDesc = databases_->CreateJoin(subsetB, "STA_sounds.sound_sz_description");
  Join* files = databases_->GetJoin(jFile);
  Join* ids = databases_->GetJoin(jId);
  Join* descs = databases_->GetJoin(jDesc);
  // One WorldSound per STA_sounds row, in row order. BuildCategories relies on this, since sound
  // index f is row f of this join.
  int32_t n = files ? files->GetNumRows() : 0;
  sounds_->ReserveSounds(n);
  LogLevel(kLog, "<ActorWorld>\t* processing Sounds...\n");
  LogLevel(kLog, "<SoundWorld>\tMshScene needs %i Sounds\n", n);
  for (int32_t f = 0; f < n; ++f) {
    WorldSound* sound = sounds_->CreateSound(f);
    if (!sound) continue;
    SoundParams params{};
    // -1 marks no handle and no sample. Without a sound API the command is not sent, and the sound
    // gets sample -1.
    params.handle = -1;
    params.sample = -1;
    params.name = Text(files, f);
    if (SoundMultiAPI* api = sounds_->Api()) api->Command(SC_LoadSound, &params, nullptr);
    sound->SetSample(params.sample);
    // At most kNameSize - 1 characters are copied, so the name buffer's last byte is never
    // written.
    std::strncpy(sound->Name(), Text(files, f), WorldSound::kNameSize - 1);
    LogLevel(kLog, "<SoundWorld>\tSound [%i/%i] created with Sample [%i] - ( desc : %s | id : %i )\n", f + 1, n,
             params.sample, Text(descs, f), Int(ids, f));
  }
  LogLevel(kLog, "<ActorWorld>\t* end of Sounds processing !\n-\n");
  databases_->DeleteJoin(jFile);
  databases_->DeleteJoin(jId);
  databases_->DeleteJoin(jDesc);
}

void ActorWorld::BuildCategories(int32_t subsetB) {
  LogLevel(kLog, "<ActorWorld>\t* processing SoundCategories...\n");
  int32_t jId = databases_->CreateJoin(subsetB, "STA_soundcategories.IDsoundcategory");
  int32_t jDesc = databases_->CreateJoin(subsetB, "STA_soundcategories.soundcategory_sz_description");
  int32_t jSilence = databases_->CreateJoin(subsetB, "STA_soundcategories.soundcategory_i_silence");
  int32_t jSoundId = databases_->CreateJoin(subsetB, "STA_sounds.IDsound");
  int32_t jSoundDesc = databases_->CreateJoin(subsetB, "STA_sounds.sound_sz_description");
  Join* ids = databases_->GetJoin(jId);
  Join* descs = databases_->GetJoin(jDesc);
  Join* silences = databases_->GetJoin(jSilence);
  Join* soundIds = databases_->GetJoin(jSoundId);
  Join* soundDescs = databases_->GetJoin(jSoundDesc);
  // Used only in the log messages below.
  int32_t n = sounds_->SoundCount();
  int32_t m = ids ? ids->GetNumRows() : 0;
  sounds_->ReserveCategories(m);
  LogLevel(kLog, "<SoundWorld>\tMshScene needs %i SoundCategories\n", m);
  for (int32_t h = 0; h < m; ++h) {
    SoundCategory* category = sounds_->CreateCategory(h);
    if (!category) continue;
    int32_t silence = Int(silences, h);
    category->SetSilence(static_cast<float>(silence));
    category->SetDescription(Text(descs, h));
    // A silence of 0 makes the category loop.
    if (silence == 0) category->SetLoop(1);
    int32_t id = Int(ids, h);
    // A temporary subset holding only the sounds whose fkIDsoundcategory equals this category's
    // id.
    FilteredTable c = Filter(databases_, subsetB, "STA_sounds", "STA_sounds.fkIDsoundcategory", id);
    int32_t jcId = databases_->CreateJoin(c.subset, "STA_sounds.IDsound");
    int32_t jcPriority = databases_->CreateJoin(c.subset, "STA_sounds.sound_i_priority");
    Join* cIds = databases_->GetJoin(jcId);
    Join* cPriorities = databases_->GetJoin(jcPriority);
    int32_t o = cIds ? cIds->GetNumRows() : 0;
    LogLevel(kLog, "<SoundWorld>\tSoundCategory [%i/%i] created - ( desc : %s | id : %i ) - and needs %i Sounds\n",
             h + 1, m, category->Description(), id, o);
    category->ReserveSounds(o);
    float total = 0.0f;
    for (int32_t j = 0; j < o; ++j) {
      int32_t soundId = Int(cIds, j);
      // The sound id is mapped back to its row in subset B, which is the WorldSound index that
      // BuildSounds created. -1 means the sound was not found.
      int32_t v = soundIds ? soundIds->FindIndexFromIntData(soundId, ROW_INDEX) : -1;
      category->SetSound(j, sounds_->GetSound(v));
      total += static_cast<float>(Int(cPriorities, j));
      LogLevel(kLog, "<SoundWorld>\tSound [%i/%i] <- WorldSound [%i/%i] - ( desc : %s | id : %i )\n", j + 1, o, v + 1,
               n, Text(soundDescs, v), soundId);
    }
    // Cumulative weights; a category whose priorities add up to nothing
    // keeps weights 0 (its last sound is then the pick).
    float sum = 0.0f;
    for (int32_t j = 0; j < o && total > 0.0f; ++j) {
      // For example, priorities 1 and 3 give a total of 4 and cumulative weights 0.25 and 1.0.
      sum += static_cast<float>(Int(cPriorities, j)) * (1.0f / total);
      // An empty sound slot gets no weight, but its priority still counts toward the sums of the
      // slots after it.
      if (WorldSound* sound = category->GetSound(j)) sound->SetWeight(sum);
    }
    databases_->DeleteJoin(jcId);
    databases_->DeleteJoin(jcPriority);
    // The per-category joins, query and subset are freed each pass, so each category starts clean.
    Free(databases_, c);
  }
  LogLevel(kLog, "<ActorWorld>\t* end of SoundCategoriess processing !\n-\n");
  for (int32_t j : {jId, jDesc, jSilence, jSoundId, jSoundDesc}) databases_->DeleteJoin(j);
}

void ActorWorld::BuildGroups(int32_t subsetB) {
  LogLevel(kLog, "<ActorWorld>\t* processing SoundGroups...\n");
  int32_t jDesc = databases_->CreateJoin(subsetB, "STA_soundgroups.soundgroup_sz_description");
  int32_t jId = databases_->CreateJoin(subsetB, "STA_soundgroups.IDsoundgroup");
  int32_t jCategory = databases_->CreateJoin(subsetB, "STA_soundcategories.IDsoundcategory");
  Join* descs = databases_->GetJoin(jDesc);
  Join* ids = databases_->GetJoin(jId);
  Join* categoryIds = databases_->GetJoin(jCategory);
  int32_t m = sounds_->CategoryCount();
  // One group per IDsoundgroup row. Index t equals the row, which is the index BuildActors passes
  // to GetGroup.
  int32_t g = ids ? ids->GetNumRows() : 0;
  sounds_->ReserveGroups(g);
  for (int32_t t = 0; t < g; ++t) {
    SoundGroup* group = sounds_->CreateGroup(t);
    if (!group) continue;
    int32_t id = Int(ids, t);
    group->SetId(id);
    group->SetDescription(Text(descs, t));
    FilteredTable c =
        Filter(databases_, subsetB, "STA_soundcategories", "STA_soundcategories.fkIDsoundgroup", id);
    int32_t jc = databases_->CreateJoin(c.subset, "STA_soundcategories.IDsoundcategory");
    Join* cIds = databases_->GetJoin(jc);
    int32_t w = cIds ? cIds->GetNumRows() : 0;
    group->ReserveCategories(w);
    LogLevel(kLog, "<SoundWorld>\tSoundGroup [%i/%i] created - ( desc : %s | id : %i ) - and needs %i SoundCategories\n",
             t + 1, g, group->Description(), id, w);
    for (int32_t j = 0; j < w; ++j) {
      int32_t categoryId = Int(cIds, j);
      // The category id is mapped to its row in subset B, which is the category index that
      // BuildCategories created. -1 means it was not found.
      int32_t index = categoryIds ? categoryIds->FindIndexFromIntData(categoryId, ROW_INDEX) : -1;
      SoundCategory* category = sounds_->GetCategory(index);
      group->SetCategory(j, category);
      LogLevel(kLog, "<SoundWorld>\tSoundCategory [%i/%i] <- WorldSoundCategory [%i/%i] - ( desc : %s | id : %i )\n",
               j + 1, w, index + 1, m, category ? category->Description() : "", categoryId);
    }
    databases_->DeleteJoin(jc);
    Free(databases_, c);
  }
  LogLevel(kLog, "<ActorWorld>\t* end of SoundGroups processing !\n-\n");
  for (int32_t j : {jDesc, jId, jCategory}) databases_->DeleteJoin(j);
}
