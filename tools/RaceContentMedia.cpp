// Recipes of the race's pictures and sounds: procedural textures of the
// worlds, the sky, the placed objects and effects; the layered horse and
// rider pictures the horse set names (coats, markings, numbers, harness,
// silks and their patterns, the shared rider and sulky pictures); and short
// generated waves for hooves, the field, the crowd, the start, wind and
// rain. Noise comes from a fixed generator, so the files never change.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ReplacingFile.h"
#include "tools/RaceContent.h"

namespace race_content {

namespace {

constexpr float kTwoPi = 6.2831853f;

// A fixed linear congruential generator: the same noise on every machine.
struct Noise {
  uint32_t state;
  explicit Noise(uint32_t seed) : state(seed) {}
  float Next() {  // 0..1
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f;
  }
};

uint32_t Argb(int a, int r, int g, int b) {
  const auto c = [](int v) { return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  return (c(a) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
}

// A picture addressed by texture coordinates: u from the left, v from the
// top.
struct Picture {
  int w;
  int h;
  std::vector<uint32_t> px;
  Picture(int width, int height, uint32_t fill) : w(width), h(height), px(static_cast<size_t>(width * height), fill) {}
  void Fill(float u0, float v0, float u1, float v1, uint32_t colour) {
    for (int y = static_cast<int>(v0 * h); y < static_cast<int>(v1 * h) && y < h; ++y)
      for (int x = static_cast<int>(u0 * w); x < static_cast<int>(u1 * w) && x < w; ++x)
        px[static_cast<size_t>(y * w + x)] = colour;
  }
  // Every pixel's red, green and blue moved by up to amount.
  void Grain(uint32_t seed, int amount) {
    Noise n(seed);
    for (uint32_t& p : px) {
      const int d = static_cast<int>(n.Next() * static_cast<float>(2 * amount)) - amount;
      p = Argb(static_cast<int>(p >> 24), static_cast<int>((p >> 16) & 255) + d,
               static_cast<int>((p >> 8) & 255) + d, static_cast<int>(p & 255) + d);
    }
  }
  bool Save(const std::string& file) const {
    // Bottom-up rows, as pictures are stored.
    std::vector<uint32_t> rows(px.size());
    for (int y = 0; y < h; ++y)
      std::memcpy(&rows[static_cast<size_t>((h - 1 - y) * w)], &px[static_cast<size_t>(y * w)],
                  static_cast<size_t>(w) * 4);
    return WritePicture(file, rows.data(), w, h);
  }
};

// A soft round blob: colour with alpha falling from the middle to the edge.
Picture Blob(int size, int r, int g, int b, int alpha) {
  Picture p(size, size, 0);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float dx = (static_cast<float>(x) + 0.5f) / static_cast<float>(size) * 2.0f - 1.0f;
      const float dy = (static_cast<float>(y) + 0.5f) / static_cast<float>(size) * 2.0f - 1.0f;
      const float d = std::sqrt(dx * dx + dy * dy);
      const float a = d >= 1.0f ? 0.0f : (1.0f - d) * (1.0f - d);
      p.px[static_cast<size_t>(y * size + x)] = Argb(static_cast<int>(a * static_cast<float>(alpha)), r, g, b);
    }
  }
  return p;
}

// A shadow picture for modulating what lies beneath: white at its edge, a
// soft dark grey in its middle.
Picture Shade(int size) {
  Picture shade(size, size, 0);
  const Picture blob = Blob(size, 0, 0, 0, 170);
  for (size_t i = 0; i < shade.px.size(); ++i) {
    const int v = 255 - static_cast<int>(blob.px[i] >> 24);
    shade.px[i] = Argb(255, v, v, v);
  }
  return shade;
}

Picture Plain(int size, int r, int g, int b, uint32_t seed, int grain) {
  Picture p(size, size, Argb(255, r, g, b));
  if (grain > 0) p.Grain(seed, grain);
  return p;
}

// Cloud layer: patches of colour whose alpha comes from smoothed noise.
Picture Clouds(uint32_t seed, int shade, int alphaScale) {
  constexpr int kSize = 64;
  constexpr int kCells = 8;
  Noise n(seed);
  float cells[kCells][kCells];
  for (auto& row : cells)
    for (float& c : row) c = n.Next();
  Picture p(kSize, kSize, 0);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const float fx = static_cast<float>(x) / kSize * kCells;
      const float fy = static_cast<float>(y) / kSize * kCells;
      const int x0 = static_cast<int>(fx);
      const int y0 = static_cast<int>(fy);
      const float tx = fx - static_cast<float>(x0);
      const float ty = fy - static_cast<float>(y0);
      const float a = cells[y0 % kCells][x0 % kCells] * (1 - tx) + cells[y0 % kCells][(x0 + 1) % kCells] * tx;
      const float b = cells[(y0 + 1) % kCells][x0 % kCells] * (1 - tx) +
                      cells[(y0 + 1) % kCells][(x0 + 1) % kCells] * tx;
      const float v = a * (1 - ty) + b * ty;
      const float alpha = v > 0.45f ? (v - 0.45f) / 0.55f : 0.0f;
      p.px[static_cast<size_t>(y * kSize + x)] = Argb(static_cast<int>(alpha * static_cast<float>(alphaScale)), shade,
                                                     shade, shade + 8);
    }
  }
  return p;
}

// Three-by-five digit shapes, one bit a pixel, rows from the top.
constexpr uint16_t kDigits[10] = {0x7B6F, 0x2C97, 0x73E7, 0x73CF, 0x5BC9, 0x79CF, 0x79EF, 0x7249, 0x7BEF, 0x7BCF};

void Digit(Picture& p, int digit, int left, int top, uint32_t colour) {
  for (int row = 0; row < 5; ++row)
    for (int col = 0; col < 3; ++col)
      if (kDigits[digit] & (1 << (14 - (row * 3 + col)))) p.px[static_cast<size_t>((top + row) * p.w + left + col)] = colour;
}

// Horse and rider layers share a 32-pixel layout (see the mesh recipes):
// body/jacket v 0..0.5; legs/sleeves u 0..0.5, v 0.5..1; head/cap u 0.5..1,
// v 0.5..1 (the rider's cap u 0.25..0.5 and sleeves u 0..0.25; its face,
// breeches and boots u 0.5..1 in the shared picture).
constexpr int kLayer = 32;
const uint32_t kClear = 0;
const uint32_t kSilkGrey = Argb(255, 128, 128, 128);

int SavePictures(const std::vector<std::pair<std::string, Picture>>& pictures) {
  int failed = 0;
  for (const auto& [file, picture] : pictures) {
    if (!picture.Save(file)) {
      std::fprintf(stderr, "zdtool: %s cannot be written\n", file.c_str());
      ++failed;
    }
  }
  return failed;
}

int HorsePictures(const std::string& data) {
  std::vector<std::pair<std::string, Picture>> out;
  const std::string horse = data + "/Textures/horse/";
  struct Coat {
    const char* name;
    int r, g, b;
  };
  for (const Coat& c : {Coat{"robe_bai", 120, 62, 30}, Coat{"robe_alezan", 165, 88, 40},
                        Coat{"robe_noir", 38, 32, 30}, Coat{"robe_gris", 170, 168, 160}}) {
    Picture p = Plain(kLayer, c.r, c.g, c.b, 11, 10);
    // Darker mane and tail (head region's top), darker lower legs.
    p.Fill(0.5f, 0.5f, 1.0f, 0.6f, Argb(255, c.r / 3, c.g / 3, c.b / 3));
    p.Fill(0.0f, 0.85f, 0.5f, 1.0f, Argb(255, c.r / 2, c.g / 2, c.b / 2));
    out.emplace_back(horse + c.name + ".tga", p);
  }
  Picture blaze(kLayer, kLayer, kClear);
  blaze.Fill(0.7f, 0.6f, 0.8f, 1.0f, Argb(255, 240, 240, 235));
  out.emplace_back(horse + "tache_liste.tga", blaze);
  Picture socks(kLayer, kLayer, kClear);
  socks.Fill(0.0f, 0.8f, 0.5f, 1.0f, Argb(255, 240, 240, 235));
  out.emplace_back(horse + "tache_balzanes.tga", socks);
  Picture both = blaze;
  both.Fill(0.0f, 0.8f, 0.5f, 1.0f, Argb(255, 240, 240, 235));
  out.emplace_back(horse + "tache_liste_balzanes.tga", both);
  // Harness: saddle (gallop), harness straps (trot), and the optional extras.
  Picture saddle(kLayer, kLayer, kClear);
  saddle.Fill(0.35f, 0.0f, 0.65f, 0.5f, Argb(255, 60, 40, 25));
  out.emplace_back(horse + "harnais_selle.tga", saddle);
  for (int k = 0; k < 2; ++k) {
    Picture straps(kLayer, kLayer, kClear);
    straps.Fill(0.2f, 0.0f, 0.26f, 0.5f, Argb(255, 20, 20, 20));
    straps.Fill(0.7f, 0.0f, 0.76f, 0.5f, Argb(255, 20, 20, 20));
    if (k == 1) straps.Fill(0.5f, 0.6f, 1.0f, 0.66f, Argb(255, 20, 20, 20));
    out.emplace_back(horse + (k == 0 ? "harnais_trot.tga" : "harnais_trot_bride.tga"), straps);
  }
  Picture bonnet(kLayer, kLayer, kClear);
  bonnet.Fill(0.5f, 0.5f, 1.0f, 0.58f, Argb(255, 30, 60, 160));
  out.emplace_back(horse + "bonnet.tga", bonnet);
  Picture wraps(kLayer, kLayer, kClear);
  wraps.Fill(0.0f, 0.7f, 0.5f, 0.8f, Argb(255, 230, 230, 230));
  out.emplace_back(horse + "bandes.tga", wraps);
  Picture pad(kLayer, kLayer, kClear);
  pad.Fill(0.3f, 0.05f, 0.7f, 0.2f, Argb(255, 240, 240, 240));
  out.emplace_back(horse + "tapis.tga", pad);
  // Race numbers 1 to 20 on a white saddle cloth.
  for (int n = 1; n <= 20; ++n) {
    Picture number(kLayer, kLayer, kClear);
    number.Fill(0.1f, 0.2f, 0.35f, 0.45f, Argb(255, 245, 245, 245));
    number.Fill(0.65f, 0.2f, 0.9f, 0.45f, Argb(255, 245, 245, 245));
    const uint32_t ink = Argb(255, 10, 10, 10);
    for (int side = 0; side < 2; ++side) {
      const int left = side == 0 ? 4 : 21;
      if (n >= 10) {
        Digit(number, n / 10, left, 8, ink);
        Digit(number, n % 10, left + 4, 8, ink);
      } else {
        Digit(number, n, left + 2, 8, ink);
      }
    }
    out.emplace_back(horse + "numeros/" + std::to_string(n) + ".tga", number);
  }
  // The projected shadows' pictures, which the horse models name in lower
  // case ("textures/horse/..."): the file layer finds them in "Textures".
  // The race view draws the horses into them; a renderer that cannot draw
  // into a texture shows the picture itself: a soft grey shade, white at
  // its edge, modulating the ground.
  out.emplace_back(horse + "shadow2.tga", Shade(128));
  out.emplace_back(horse + "shadow2_256.tga", Shade(256));
  return SavePictures(out);
}

int RiderPictures(const std::string& data) {
  std::vector<std::pair<std::string, Picture>> out;
  const std::string jockey = data + "/Textures/jockey/";
  // Row 1: the silks' base, grey wherever the silks are (coloured by the
  // stable's first colour), the face, breeches and boots in their colours
  // (used unchanged as the shared rider picture).
  Picture base(kLayer, kLayer, kSilkGrey);
  base.Fill(0.5f, 0.5f, 1.0f, 0.75f, Argb(255, 225, 180, 150));
  base.Fill(0.5f, 0.75f, 1.0f, 0.9f, Argb(255, 240, 240, 235));
  base.Fill(0.5f, 0.9f, 1.0f, 1.0f, Argb(255, 25, 20, 20));
  out.emplace_back(jockey + "jockey_base.tga", base);
  Picture sleeves(kLayer, kLayer, kClear);
  sleeves.Fill(0.0f, 0.5f, 0.25f, 1.0f, kSilkGrey);
  out.emplace_back(jockey + "jockey_manches.tga", sleeves);
  Picture cap(kLayer, kLayer, kClear);
  cap.Fill(0.25f, 0.5f, 0.5f, 1.0f, kSilkGrey);
  out.emplace_back(jockey + "jockey_toque.tga", cap);
  Picture shared(kLayer, kLayer, Argb(255, 240, 240, 235));
  shared.Fill(0.5f, 0.9f, 1.0f, 1.0f, Argb(255, 25, 20, 20));
  out.emplace_back(jockey + "jockey_commun.tga", shared);
  // Jacket patterns: 1 plain, 2 stripes, 3 hoops, 4 a diamond, 5 a cross
  // belt, 6 halves, 7 quarters, 8 a yoke.
  for (int k = 1; k <= 8; ++k) {
    Picture p(kLayer, kLayer, kClear);
    for (int i = 0; i < 8 && k == 2; i += 2) p.Fill(i / 8.0f, 0.0f, (i + 1) / 8.0f, 0.5f, kSilkGrey);
    for (int i = 0; i < 4 && k == 3; i += 2) p.Fill(0.0f, i / 8.0f, 1.0f, (i + 1) / 8.0f, kSilkGrey);
    if (k == 4) p.Fill(0.35f, 0.1f, 0.65f, 0.4f, kSilkGrey);
    if (k == 5)
      for (int i = 0; i < 16; ++i) p.Fill(i / 16.0f, i / 32.0f, (i + 2) / 16.0f, (i + 2) / 32.0f, kSilkGrey);
    if (k == 6) p.Fill(0.5f, 0.0f, 1.0f, 0.5f, kSilkGrey);
    if (k == 7) {
      p.Fill(0.0f, 0.0f, 0.5f, 0.25f, kSilkGrey);
      p.Fill(0.5f, 0.25f, 1.0f, 0.5f, kSilkGrey);
    }
    if (k == 8) p.Fill(0.0f, 0.0f, 1.0f, 0.12f, kSilkGrey);
    out.emplace_back(jockey + "casaque" + std::to_string(k) + ".tga", p);
  }
  // Sleeve patterns: 1 plain, 2 hoops, 3 an armband, 4 cuffs, 5 halves.
  for (int k = 1; k <= 5; ++k) {
    Picture p(kLayer, kLayer, kClear);
    if (k == 2)
      for (int i = 0; i < 4; ++i) p.Fill(0.0f, 0.5f + i / 8.0f, 0.25f, 0.5f + i / 8.0f + 1.0f / 16.0f, kSilkGrey);
    if (k == 3) p.Fill(0.0f, 0.7f, 0.25f, 0.8f, kSilkGrey);
    if (k == 4) p.Fill(0.0f, 0.9f, 0.25f, 1.0f, kSilkGrey);
    if (k == 5) p.Fill(0.0f, 0.5f, 0.125f, 1.0f, kSilkGrey);
    out.emplace_back(jockey + "manche" + std::to_string(k) + ".tga", p);
  }
  // Cap patterns: 1 plain, 2 quartered, 3 a peak, 4 a band.
  for (int k = 1; k <= 4; ++k) {
    Picture c(kLayer, kLayer, kClear);
    if (k == 2) {
      c.Fill(0.25f, 0.5f, 0.375f, 0.75f, kSilkGrey);
      c.Fill(0.375f, 0.75f, 0.5f, 1.0f, kSilkGrey);
    }
    if (k == 3) c.Fill(0.25f, 0.9f, 0.5f, 1.0f, kSilkGrey);
    if (k == 4) c.Fill(0.25f, 0.7f, 0.5f, 0.8f, kSilkGrey);
    out.emplace_back(jockey + "toque" + std::to_string(k) + ".tga", c);
  }
  out.emplace_back(data + "/Textures/sulky/sulky.tga", Plain(kLayer, 200, 40, 30, 3, 6));
  return SavePictures(out);
}

int PlacePictures(const std::string& data) {
  std::vector<std::pair<std::string, Picture>> out;
  for (const std::string& world : {data + "/msh/hippo/worlds/", data + "/msh/hippo/worlds/lod_bas/"}) {
    out.emplace_back(world + "herbe.tga", Plain(32, 70, 130, 50, 1, 14));
    out.emplace_back(world + "piste_herbe.tga", Plain(32, 95, 160, 65, 2, 10));
    out.emplace_back(world + "sable.tga", Plain(32, 200, 175, 120, 3, 12));
    out.emplace_back(world + "cendree.tga", Plain(32, 160, 80, 55, 4, 12));
    out.emplace_back(world + "lice.tga", Plain(8, 245, 245, 245, 0, 0));
    out.emplace_back(world + "tribune.tga", Plain(16, 150, 150, 155, 5, 8));
    const int colours[4][3] = {{220, 30, 30}, {30, 80, 200}, {240, 200, 20}, {20, 150, 60}};
    for (int i = 0; i < 4; ++i) {
      Picture pub(32, 16, Argb(255, 250, 250, 250));
      pub.Fill(0.1f, 0.25f, 0.9f, 0.75f, Argb(255, colours[i][0], colours[i][1], colours[i][2]));
      out.emplace_back(world + "pub0" + std::to_string(i + 1) + ".tga", pub);
    }
  }
  // The sky: deep blue overhead, pale towards the horizon (v 1).
  Picture sky(8, 64, 0);
  for (int y = 0; y < 64; ++y) sky.Fill(0.0f, y / 64.0f, 1.0f, (y + 1) / 64.0f, Argb(255, 70 + y * 2, 120 + y, 215 + y / 3));
  const std::string msh = data + "/msh/";
  out.emplace_back(msh + "ciel.tga", sky);
  for (int i = 0; i < 5; ++i) {
    out.emplace_back(msh + "nuages_0" + std::to_string(i) + ".tga", Clouds(100 + i, 250, 150));
    out.emplace_back(data + "/Textures/fond_ciel/nuageux_0" + std::to_string(i) + ".tga", Clouds(200 + i, 150, 230));
  }
  out.emplace_back(msh + "axe_x.tga", Plain(4, 255, 0, 0, 0, 0));
  out.emplace_back(msh + "axe_y.tga", Plain(4, 0, 255, 0, 0, 0));
  out.emplace_back(msh + "axe_z.tga", Plain(4, 0, 0, 255, 0, 0));
  const std::string blocks = data + "/msh/hippo/blocks/";
  out.emplace_back(blocks + "voiture.tga", Plain(16, 230, 200, 30, 6, 6));
  out.emplace_back(blocks + "pneu.tga", Plain(8, 30, 30, 30, 0, 0));
  Picture wing(16, 8, Argb(255, 245, 245, 245));
  wing.Fill(0.0f, 0.0f, 0.5f, 1.0f, Argb(255, 210, 30, 30));
  out.emplace_back(blocks + "aile.tga", wing);
  out.emplace_back(blocks + "stalle.tga", Plain(8, 40, 110, 60, 0, 0));
  out.emplace_back(blocks + "porte.tga", Plain(8, 235, 235, 235, 0, 0));
  out.emplace_back(blocks + "faute.tga", Plain(8, 230, 20, 20, 0, 0));
  out.emplace_back(blocks + "lice.tga", Plain(8, 245, 245, 245, 0, 0));
  Picture distance(8, 8, Argb(255, 250, 250, 250));
  distance.Fill(0.0f, 0.0f, 0.5f, 1.0f, Argb(255, 200, 20, 20));
  out.emplace_back(blocks + "distance.tga", distance);
  out.emplace_back(blocks + "haie_01.tga", Plain(16, 50, 95, 35, 7, 20));
  out.emplace_back(blocks + "haie_02.tga", Plain(16, 35, 75, 30, 8, 20));
  // The shadow blob darkens what lies beneath (it is drawn modulating the
  // colour behind it): white at its edge, dark grey in its middle.
  out.emplace_back(data + "/msh/actors/cheval/ombres/ombre.tga", Shade(32));
  // Effects: a rain streak and a dust puff.
  Picture rain(8, 32, 0);
  rain.Fill(0.375f, 0.0f, 0.625f, 1.0f, Argb(170, 220, 225, 235));
  out.emplace_back(data + "/Textures/FX/rain.tga", rain);
  out.emplace_back(data + "/Textures/FX/smoke64.tga", Blob(32, 255, 255, 255, 255));
  return SavePictures(out);
}

// ---------------------------------------------------------------- sounds

constexpr int kRate = 11025;

bool WriteWave(const std::string& file, const std::vector<float>& samples) {
  std::string bytes;
  const auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 255));
  };
  const auto u16 = [&](uint32_t v) {
    bytes.push_back(static_cast<char>(v & 255));
    bytes.push_back(static_cast<char>((v >> 8) & 255));
  };
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  bytes += "RIFF";
  u32(36 + dataBytes);
  bytes += "WAVEfmt ";
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(kRate);
  u32(kRate * 2);
  u16(2);
  u16(16);
  bytes += "data";
  u32(dataBytes);
  for (float s : samples) {
    const float c = s < -1.0f ? -1.0f : s > 1.0f ? 1.0f : s;
    u16(static_cast<uint32_t>(static_cast<int16_t>(std::lround(c * 32000.0f))) & 0xFFFF);
  }
  if (!MakeFolders(file)) return false;
  return platform::ReplacingFile::Save(file, bytes.data(), bytes.size());
}

// Low-passed noise of seconds, at level.
std::vector<float> Rumble(uint32_t seed, float seconds, float level, float smooth) {
  Noise n(seed);
  std::vector<float> s(static_cast<size_t>(seconds * kRate));
  float y = 0.0f;
  for (float& v : s) {
    y += (n.Next() * 2.0f - 1.0f - y) * smooth;
    v = y * level;
  }
  return s;
}

// Hoof thuds at the given times: a decaying low tone with a click.
std::vector<float> Hooves(uint32_t seed, float seconds, const std::vector<float>& beats) {
  Noise n(seed);
  std::vector<float> s(static_cast<size_t>(seconds * kRate), 0.0f);
  for (float beat : beats) {
    const size_t at = static_cast<size_t>(beat * kRate);
    for (size_t i = 0; i < static_cast<size_t>(0.09f * kRate) && at + i < s.size(); ++i) {
      const float t = static_cast<float>(i) / kRate;
      s[at + i] += std::exp(-t * 45.0f) * (0.8f * std::sin(kTwoPi * 95.0f * t) + 0.4f * (n.Next() * 2.0f - 1.0f));
    }
  }
  return s;
}

std::vector<float> Bell(float seconds) {
  std::vector<float> s(static_cast<size_t>(seconds * kRate));
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = static_cast<float>(i) / kRate;
    s[i] = std::exp(-t * 4.0f) * (0.6f * std::sin(kTwoPi * 880.0f * t) + 0.3f * std::sin(kTwoPi * 1320.0f * t));
  }
  return s;
}

// The picture the loader shows for one that cannot be read: "null.tga" in
// the game's folder, a plain mid grey that stands out neither as a colour
// nor as a hole.
int FallbackPicture(const std::string& data) {
  return SavePictures({{data + "/null.tga", Plain(8, 128, 128, 128, 0, 0)}});
}

}  // namespace

int MakePictures(const std::string& dataFolder) {
  return HorsePictures(dataFolder) + RiderPictures(dataFolder) + PlacePictures(dataFolder) +
         FallbackPicture(dataFolder);
}

int MakeSounds(const std::string& dataFolder) {
  const std::string folder = dataFolder + "/Sounds/hippo/";
  const std::vector<std::pair<std::string, std::vector<float>>> sounds = {
      {"galop1.wav", Hooves(1, 0.4f, {0.0f, 0.08f, 0.2f})},
      {"galop2.wav", Hooves(2, 0.4f, {0.0f, 0.1f, 0.22f})},
      {"trot1.wav", Hooves(3, 0.3f, {0.0f, 0.15f})},
      {"pas1.wav", Hooves(4, 0.3f, {0.0f})},
      {"fond_galop.wav", Rumble(5, 1.0f, 0.9f, 0.08f)},
      {"fond_trot.wav", Rumble(6, 1.0f, 0.7f, 0.12f)},
      {"foule.wav", Rumble(7, 1.5f, 0.5f, 0.3f)},
      {"depart.wav", Bell(0.7f)},
      {"depart_foule.wav", Rumble(8, 1.0f, 0.4f, 0.35f)},
      {"vent.wav", Rumble(9, 1.0f, 0.8f, 0.03f)},
      {"pluie.wav", Rumble(10, 1.0f, 0.35f, 0.9f)},
  };
  int failed = 0;
  for (const auto& [name, samples] : sounds) {
    if (!WriteWave(folder + name, samples)) {
      std::fprintf(stderr, "zdtool: %s cannot be written\n", (folder + name).c_str());
      ++failed;
    }
  }
  return failed;
}

}  // namespace race_content
