/*
 * Collects triangles per material from quads, boxes and discs, each vertex holding its own
 * position, unit normal, colour and texture coordinates. Box and Disc compute corners in the
 * placement's space and apply the same winding rule as Quad: when a triangle's edge cross product
 * points against the wanted normal, two of its corners are swapped. Faces share no vertices, so
 * Write emits three vertices per face in order and indexes them one by one.
 */
#include "tools/ContentMesh.h"

#include <cmath>
#include <map>

#include "scene/SceneMesh.h"
#include "tools/SceneElementBuilder.h"

void ContentMesh::Quad(int32_t material, const Vector3 p[4], const Vector3& normal, const UvRect& uv,
                       uint32_t colour) {
  const float us[4] = {uv.u0, uv.u0, uv.u1, uv.u1};
  const float vs[4] = {uv.v1, uv.v0, uv.v0, uv.v1};
  Vertex v[4];
  Vector3 n;
  n.Normalize(normal);
  for (int i = 0; i < 4; ++i) v[i] = Vertex{p[i], n, colour, us[i], vs[i]};
  // Faces (0, 1, 2) and (0, 2, 3), reversed when they would face away.
  const Vector3 cross = (p[1] - p[0]).Cross(p[2] - p[0]);
  // The test uses the unnormalised normal, since only its sign against the cross product matters;
  // a zero normal leaves the order as given.
  const bool reverse = cross.Dot(normal) < 0.0f;
  const int order[2][3] = {{0, 1, 2}, {0, 2, 3}};
  for (const auto& tri : order) {
    Face f{material, {v[tri[0]], v[tri[1]], v[tri[2]]}};
    if (reverse) std::swap(f.corner[1], f.corner[2]);
    faces_.push_back(f);
  }
}

void ContentMesh::Box(int32_t material, const Matrix4& placement, const Vector3& lo, const Vector3& hi,
                      const UvRect& uv, uint32_t colour, int32_t skip) {
  // Corner k has x from bit 0, y from bit 1, z from bit 2.
  Vector3 c[8];
  for (int k = 0; k < 8; ++k)
    c[k] = placement.TransformPoint(Vector3((k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z));
  const Vector3 centre = placement.TransformPoint((lo + hi) * 0.5f);
  // The four corners of each face, in order round its edge.
  const int faces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
  for (int f = 0; f < 6; ++f) {
    // Bit f pairs with row f of faces: row 0 holds corners 0, 2, 6 and 4, all with x from lo, so
    // bit 1 leaves out -x.
    if (skip & (1 << f)) continue;
    const Vector3 p[4] = {c[faces[f][0]], c[faces[f][1]], c[faces[f][2]], c[faces[f][3]]};
    // The face's middle minus the box's centre points outward after any placement. For the unmoved
    // box from 0 to 1, the +x face gives (1, 0.5, 0.5) - (0.5, 0.5, 0.5) = (0.5, 0, 0), which Quad
    // normalises.
    const Vector3 mid = (p[0] + p[1] + p[2] + p[3]) * 0.25f;
    Quad(material, p, mid - centre, uv, colour);
  }
}

void ContentMesh::Disc(int32_t material, const Matrix4& placement, float x, float radius, int32_t sides,
                       float facing, const UvRect& uv) {
  const Vector3 centre = placement.TransformPoint(Vector3(x, 0.0f, 0.0f));
  const Vector3 normal = placement.TransformVector(Vector3(facing < 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f));
  const float mu = (uv.u0 + uv.u1) * 0.5f;
  const float mv = (uv.v0 + uv.v1) * 0.5f;
  for (int32_t i = 0; i < sides; ++i) {
    const float a0 = 6.2831853f * static_cast<float>(i) / static_cast<float>(sides);
    const float a1 = 6.2831853f * static_cast<float>(i + 1) / static_cast<float>(sides);
    const Vector3 p0 = placement.TransformPoint(Vector3(x, std::sin(a0) * radius, std::cos(a0) * radius));
    const Vector3 p1 = placement.TransformPoint(Vector3(x, std::sin(a1) * radius, std::cos(a1) * radius));
    // Each slice runs from the centre, which takes the middle of uv, to two rim points whose
    // coordinates map cos to u and sin to v, so the picture's inscribed circle covers the disc;
    // these vertices are always white.
    Face f{material,
           {{centre, normal, 0xFFFFFFFFu, mu, mv},
            {p0, normal, 0xFFFFFFFFu, uv.u0 + (uv.u1 - uv.u0) * (0.5f + 0.5f * std::cos(a0)),
             uv.v0 + (uv.v1 - uv.v0) * (0.5f + 0.5f * std::sin(a0))},
            {p1, normal, 0xFFFFFFFFu, uv.u0 + (uv.u1 - uv.u0) * (0.5f + 0.5f * std::cos(a1)),
             uv.v0 + (uv.v1 - uv.v0) * (0.5f + 0.5f * std::sin(a1))}}};
    if ((p0 - centre).Cross(p1 - centre).Dot(normal) < 0.0f) std::swap(f.corner[1], f.corner[2]);
    faces_.push_back(f);
  }
}

bool ContentMesh::Write(SceneMesh& mesh) const {
  std::map<int32_t, std::vector<const Face*>> byMaterial;
  // std::map keeps materials in increasing order, and that order decides which material element e
  // gets.
  for (const Face& f : faces_) byMaterial[f.material].push_back(&f);
  if (!mesh.SetElementCount(static_cast<int32_t>(byMaterial.size()))) return false;
  int32_t e = 0;
  for (const auto& [material, faces] : byMaterial) {
    SceneElement& element = *mesh.Element(e++);
    element.materialIndex = material;
    element.SetNormals(true);
    const int32_t vertexCount = static_cast<int32_t>(faces.size() * 3);
    // Each face has three vertices of its own, so 4 faces give 12 vertices indexed 0 to 11; the
    // indices are stored as 16 bits.
    if (vertexCount > kMaxElementVertices || !element.SetVertexCount(vertexCount) ||
        !element.SetFaceCount(static_cast<int32_t>(faces.size())))
      return false;
    int32_t k = 0;
    for (size_t i = 0; i < faces.size(); ++i) {
      for (int c = 0; c < 3; ++c, ++k) {
        const Vertex& v = faces[i]->corner[c];
        SourceVertex source;
        source.position = v.position;
        source.normal = v.normal;
        source.colour = v.colour;
        source.u = v.u;
        source.v = v.v;
        SetVertex(element, k, source);
        element.faces[i * 3 + static_cast<size_t>(c)] = static_cast<uint16_t>(k);
      }
    }
  }
  return true;
}
