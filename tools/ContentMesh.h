#pragma once
// Geometry of generated sample content, built as lists of faces per
// material: quads and boxes with flat normals, a colour and texture
// coordinates, written into a scene mesh (one element per material used,
// vertex layout position, normal, colour, texture coordinates).
//
// Every face is turned to be seen from the side its outward normal points
// to: the renderers cull faces that run anticlockwise on the screen.
#include <cstdint>
#include <vector>

#include "core/Matrix4.h"
#include "core/Vector3.h"

struct SceneMesh;

// A rectangle of texture coordinates.
struct UvRect {
  float u0 = 0.0f;
  float v0 = 0.0f;
  float u1 = 1.0f;
  float v1 = 1.0f;
};

class ContentMesh {
public:
  // A quad through p[0..3] (in order round its edge) facing normal, with
  // texture coordinates (u0, v1), (u0, v0), (u1, v0), (u1, v1) at its
  // corners in that order.
  void Quad(int32_t material, const Vector3 p[4], const Vector3& normal, const UvRect& uv,
            uint32_t colour = 0xFFFFFFFFu);
  // The box between lo and hi moved by placement; faces whose bit is set in
  // skip (1 -x, 2 +x, 4 -y, 8 +y, 16 -z, 32 +z) are left out. Every face
  // takes the whole of uv.
  void Box(int32_t material, const Matrix4& placement, const Vector3& lo, const Vector3& hi, const UvRect& uv,
           uint32_t colour = 0xFFFFFFFFu, int32_t skip = 0);
  // A flat disc of sides edges in the y-z plane at x, facing +x (or -x when
  // facing is negative).
  void Disc(int32_t material, const Matrix4& placement, float x, float radius, int32_t sides, float facing,
            const UvRect& uv);

  bool Empty() const { return faces_.empty(); }
  // Writes the faces into mesh (its elements replaced): one element per
  // material in increasing order. False when memory runs out.
  bool Write(SceneMesh& mesh) const;

private:
  struct Vertex {
    Vector3 position;
    Vector3 normal;
    uint32_t colour;
    float u;
    float v;
  };
  struct Face {
    int32_t material;
    Vertex corner[3];
  };
  std::vector<Face> faces_;
};
