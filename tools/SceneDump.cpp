// The text dump of every record of a scene.
#include "tools/SceneDump.h"

#include "scene/SceneData.h"
#include "tools/DumpFile.h"

namespace {

// One line per texture frame under a count header; a texture whose frameCount is zero prints only
// its cube line, if flagged, and no frame lines.
void Textures(DumpFile& out, SceneData& scene) {
  out.Printf("\n\n**** %i Textures ****\n", scene.GetTextureCount());
  for (int32_t i = 0; i < scene.GetTextureCount(); ++i) {
    SceneTexture* texture = scene.GetTexture(i);
    if (texture->flag) out.Printf("Texture %i is cube environment\n", i);
    for (int32_t j = 0; j < texture->frameCount; ++j) {
      // A frame never given a file name stands for the empty picture.
      const char* path = texture->FramePath(j);
      out.Printf("Texture %i.%i \t\t: %s\n", i, j, path ? path : "Null.tga");
    }
  }
}

// The labels differ from the field names. In the one-stage line, "blend" is the material's kind,
// "stage" is the stage's operation and "cube" is its texCoordGen; in the layer lines, "blend" is
// the stage's operation.
void Materials(DumpFile& out, SceneData& scene) {
  out.Printf("\n\n**** %i Materials ****\n", scene.GetMaterialCount());
  for (int32_t i = 0; i < scene.GetMaterialCount(); ++i) {
    const SceneMaterial* material = scene.GetMaterial(i);
    // Only exactly one stage takes the short form; a material with zero stages prints its header
    // line and no layers.
    if (material->stageCount == 1) {
      const MaterialStage& s = material->stages[0];
      out.Printf("Material %i : (blend:%i,texture:%i,wrapu:%d,wrapv:%d,stage:%d,cube:%d)\n", i, material->kind,
                 s.textureIndex, s.wrapU, s.wrapV, s.operation, s.texCoordGen);
      continue;
    }
    out.Printf("Material %i : (blend:%i)\n", i, material->kind);
    // The loop also stops at kMaxStages, so a stageCount larger than the stages array never reads
    // past it.
    for (int32_t k = 0; k < material->stageCount && k < SceneMaterial::kMaxStages; ++k) {
      const MaterialStage& s = material->stages[k];
      out.Printf("Material %i Layer %i: (texture:%i,wrapu:%d,wrapv:%d,blend:%i,cube:%i)\n", i, k, s.textureIndex,
                 s.wrapU, s.wrapV, s.operation, s.texCoordGen);
    }
  }
}

void ActorSamples(DumpFile& out, const SceneData& scene) {
  out.Printf("\n\n**** %i Actor samples ****\n", scene.GetActorSampleCount());
  for (int32_t i = 0; i < scene.GetActorSampleCount(); ++i)
    out.Printf("Actor sample %i : (%s)\n", i, DumpText(scene.GetActorSample(i)->name));
}

// Every field is printed for every light type, whereas the writer stores the position only for
// types 1 and 2 and the direction only for types 2 and 3, so the dump can show values a written
// file does not keep.
void Lights(DumpFile& out, const SceneData& scene) {
  out.Printf("\n\n**** %i Lights ****\n", scene.GetLightCount());
  for (int32_t i = 0; i < scene.GetLightCount(); ++i) {
    const SceneLight* light = scene.GetLight(i);
    out.Printf("light %i : (name:%s) (type:%d)\n", i, DumpText(light->name), light->type);
    out.Printf("light %i : (pos:%f,%f,%f)\n", i, light->position.x, light->position.y, light->position.z);
    out.Printf("light %i : (dir:%f,%f,%f)\n", i, light->direction.x, light->direction.y, light->direction.z);
    out.Printf("light %i : (ambient rgb:%f,%f,%f)\n", i, light->ambient.x, light->ambient.y, light->ambient.z);
    out.Printf("light %i : (diffuse rgb:%f,%f,%f)\n", i, light->diffuse.x, light->diffuse.y, light->diffuse.z);
    out.Printf("light %i : (specular rgb:%f,%f,%f)\n", i, light->specular.x, light->specular.y, light->specular.z);
  }
}

void ActorSectors(DumpFile& out, const SceneData& scene) {
  out.Printf("\n\n**** %i Actor sectors ****\n", scene.GetActorSectorCount());
  for (int32_t i = 0; i < scene.GetActorSectorCount(); ++i) {
    const ActorSector* sector = scene.GetActorSector(i);
    out.Printf("\n*** Actor sector %i : (%s) ***\n", i, DumpText(sector->name));
    out.Printf("Position :  (%g,%g,%g)\n", sector->position.x, sector->position.y, sector->position.z);
    // A sector's radius is its value field, the one ComputeSectorBounds sets.
    out.Printf("Radius :  %g\n", sector->value);
    out.Printf("%i Actor objects\n", sector->ObjectCount());
    for (int32_t k = 0; k < sector->ObjectCount(); ++k) {
      const SectorObject* object = sector->Object(k);
      out.Printf("\n** Actor object %i : (%s) **\n", k, DumpText(object->name));
      out.Printf("Position :  (%g,%g,%g)\n", object->position.x, object->position.y, object->position.z);
      // An object keeps its radius in floatValue and its sample index in intValue.
      out.Printf("Radius :  %g\n", object->floatValue);
      // A sample index that names no sample shows as a sample without name.
      const ActorSample* sample = scene.GetActorSample(object->intValue);
      out.Printf("Sample %i :  %s\n", object->intValue, DumpText(sample ? sample->name : nullptr));
    }
  }
}

// Kinds other than int, float and text print nothing, but the printed index is still the position
// in the whole list, so the numbers can have gaps.
void Properties(DumpFile& out, const SceneAnimation& animation) {
  for (int32_t p = 0; p < animation.properties.Count(); ++p) {
    const SceneProperty* property = animation.properties.At(p);
    switch (property->kind) {
      case SceneProperty::kInt:
        out.Printf("attribute[%d] %s:%i\n", p, DumpText(property->name), property->intValue);
        break;
      case SceneProperty::kFloat:
        out.Printf("attribute[%d] %s:%f\n", p, DumpText(property->name), property->floatValue);
        break;
      case SceneProperty::kText:
        out.Printf("attribute[%d] %s:%s\n", p, DumpText(property->name), DumpText(property->text));
        break;
      default:
        break;
    }
  }
}

void Module(DumpFile& out, SceneModule& module, int32_t index) {
  // Each module starts with a header of its name and counts, then one block per count-table row.
  out.Printf("\n** Module %i:%s frames:%d elements:%d lights:%d**\n", index, DumpText(module.name), module.frameCount,
             module.itemCount, module.lightCount);
  // The count tables hold at least the rows a scene file carries.
  const int32_t rows = module.WordsPerItem();
  const int32_t* faceCounts = rows > 0 ? module.FaceCounts() : nullptr;
  const int32_t* vertexCounts = rows > 0 ? module.VertexCounts() : nullptr;
  // The count tables are row-major: row m, item i sits at m x itemCount + i, so with 3 items, row
  // 2, item 1 is entry 7.
  for (int32_t m = 0; m < rows; ++m) {
    out.Printf("* Mesh %i *\n", m);
    for (int32_t item = 0; item < module.itemCount; ++item) {
      const size_t at = static_cast<size_t>(m) * static_cast<size_t>(module.itemCount) + static_cast<size_t>(item);
      // The normal column comes from the item's layout flags, not from the counts.
      out.Printf("-Element %d faces:%d wedges:%d normal:%d-\n", item, faceCounts ? faceCounts[at] : 0,
                 vertexCounts ? vertexCounts[at] : 0, (module.itemLayouts[item] & kVertexNormal) ? 1 : 0);
    }
  }
  // Only modules of the matrix kind carry per-frame matrices; the others end after their rows.
  if (module.kind != SceneModule::kMatrices) return;
  for (int32_t f = 0; f < module.frameCount; ++f) {
    // A frame past the module's matrices stands still (identity).
    const Matrix4 identity;
    const Matrix4* matrix = module.Matrix(f) ? module.Matrix(f) : &identity;
    // Each matrix prints as four rows, m[0] through m[3].
    const float (*m)[4] = matrix->m;
    out.Printf("* Frame %i *\n", f);
    out.Printf("matrix:%d [ %f %f %f %f\n", f, m[0][0], m[0][1], m[0][2], m[0][3]);
    out.Printf("            %f %f %f %f\n", m[1][0], m[1][1], m[1][2], m[1][3]);
    out.Printf("            %f %f %f %f\n", m[2][0], m[2][1], m[2][2], m[2][3]);
    out.Printf("            %f %f %f %f ]\n\n", m[3][0], m[3][1], m[3][2], m[3][3]);
  }
}

void Animations(DumpFile& out, const SceneData& scene) {
  out.Printf("\n\n\n**** %i Animations ****\n", scene.GetAnimationCount());
  for (int32_t a = 0; a < scene.GetAnimationCount(); ++a) {
    const SceneAnimation* animation = scene.GetAnimation(a);
    // The lods and attributes numbers in the header are the level and property counts.
    out.Printf("\n\n*** Animation[%i]:%s duration:%f lods[%d] attributes[%d]***\n", a, DumpText(animation->name),
               animation->duration, animation->LevelCount(), animation->properties.Count());
    Properties(out, *animation);
    for (int32_t l = 0; l < animation->LevelCount(); ++l) {
      const SceneLod* level = animation->Level(l);
      out.Printf(
          "\n\n*** Lod[%i] level:%d frames:%d modules:%d framerate:%f min:(%f,%f,%f) maz:(%f,%f,%f)***\n", l,
          level->intValue, level->frameCount, level->ModuleCount(), level->frameRate, level->boxMin.x,
          level->boxMin.y, level->boxMin.z, level->boxMax.x, level->boxMax.y, level->boxMax.z);
      // One position per frame of the level, frameCount of them.
      for (int32_t f = 0; f < level->frameCount; ++f)
        out.Printf("pos:%d (%f,%f,%f)\n", f, level->frames[f].x, level->frames[f].y, level->frames[f].z);
      // Module indices restart at 0 in each level.
      for (int32_t m = 0; m < level->ModuleCount(); ++m) Module(out, *level->Module(m), m);
    }
  }
}

void Meshes(DumpFile& out, const SceneData& scene) {
  out.Printf("\n\n\n**** %i Meshes ****\n", scene.GetMeshCount());
  for (int32_t i = 0; i < scene.GetMeshCount(); ++i) {
    const SceneMesh* mesh = scene.GetMesh(i);
    out.Printf("\n\n*** Mesh %i : %s ***\n", i, DumpText(mesh->name));
    out.Printf("Position\t (%g,%g,%g)\n", mesh->centre.x, mesh->centre.y, mesh->centre.z);
    out.Printf("Min\t (%g,%g,%g)\n", mesh->boxMin.x, mesh->boxMin.y, mesh->boxMin.z);
    out.Printf("Max\t (%g,%g,%g)\n", mesh->boxMax.x, mesh->boxMax.y, mesh->boxMax.z);
    if (mesh->lightCount > 0) {
      out.Printf("%d Lights ", mesh->lightCount);
      // Light indices stop at kMaxLights even when lightCount is larger.
      for (int32_t k = 0; k < mesh->lightCount && k < SceneMesh::kMaxLights; ++k) out.Printf(":%d", mesh->lights[k]);
      out.Printf("\n");
    }
    out.Printf("\n\n\n** %i Elements **\n", mesh->ElementCount());
    for (int32_t e = 0; e < mesh->ElementCount(); ++e) {
      const SceneElement* element = mesh->Element(e);
      // Normals shows 1 when the element's HasNormals is true and 0 otherwise.
      out.Printf("Material:%i Normals:%i", element->materialIndex, element->HasNormals() ? 1 : 0);
      out.Printf("\n* %i Wedges *\n", element->vertexCount);
      for (int32_t v = 0; v < element->vertexCount; ++v) {
        // Each vertex is read through the element, and only its position is shown, whatever the
        // layout holds.
        const Vector3 p = element->Position(v);
        out.Printf("pos( %g, %g, %g)\n", p.x, p.y, p.z);
      }
      out.Printf("\n* %i Faces *\n", element->faceCount);
      for (int32_t f = 0; f < element->faceCount; ++f) {
        // Faces are packed as three 16-bit indices each, so face 2 starts at faces[6].
        const uint16_t* face = element->faces + 3 * static_cast<size_t>(f);
        out.Printf("( %i, \t%i, \t%i)\n", face[0], face[1], face[2]);
      }
    }
  }
}

void Points(DumpFile& out, const SceneSpline& spline, const Vector3* points) {
  // The count is printed even when points is null; then no point lines follow.
  out.Printf("num vertices\t : %i\n", spline.pointCount);
  for (int32_t i = 0; points && i < spline.pointCount; ++i)
    out.Printf("xyz:(%g, %g, %g)\n", points[i].x, points[i].y, points[i].z);
}

void Spline(DumpFile& out, const SceneData& scene) {
  const SceneSpline* spline = scene.GetSpline();
  // A scene without a spline, or with no points, gets no spline section; the writer uses the same
  // condition to leave the spline out.
  if (!spline || spline->pointCount <= 0) return;
  out.Printf("\n\n**** Spline ****\n");
  out.Printf("length\t : %f\n", spline->length);
  out.Printf("num locators:%d\n", spline->markCount);
  for (int32_t i = 0; i < spline->markCount; ++i) out.Printf("locator:%d position:%g\n", i, spline->marks[i]);
  out.Printf("num type locators:%d\n", spline->markerCount);
  for (int32_t i = 0; i < spline->markerCount; ++i)
    out.Printf("type locator:%d position:%g type:%s\n", i, spline->markers[i].position,
               DumpText(spline->markers[i].name));
  // Of the six coefficient chunks the writer stores, only 85 and then 84 are printed.
  Points(out, *spline, spline->CoefficientsOfChunk(85));
  Points(out, *spline, spline->CoefficientsOfChunk(84));
}

}  // namespace

// The sections come in a fixed order, different from the order a scene file stores them in. The
// result is 1 when the file cannot be opened, otherwise whatever Close returns.
int SceneDump::Dump(SceneData& scene, const char* fileName) {
  DumpFile out;
  if (out.Open(fileName) != 0) return 1;
  Textures(out, scene);
  Materials(out, scene);
  ActorSamples(out, scene);
  Lights(out, scene);
  ActorSectors(out, scene);
  Animations(out, scene);
  Meshes(out, scene);
  Spline(out, scene);
  return out.Close();
}
