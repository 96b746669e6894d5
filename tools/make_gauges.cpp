// Draws the speed gauges' dial, needle and cap images into assets/textures/gauge_*.png.
// Run tools/make_gauges.sh (it compiles this file and writes the PNGs); the PNGs are committed,
// so the game never needs this tool. The dial geometry here must match the configurations in
// assets/text/speedometer1..4.txt: the needle sweeps from `minAngle` at 0 to `maxAngle` at
// `maxValue`, angles in degrees, 0 pointing right, positive turning clockwise on screen.
//
// Shapes are drawn with analytic anti-aliasing (coverage from signed distances), numbers with
// stb_truetype from a DejaVu font.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace {

constexpr float kPi = 3.14159265358979f;

struct Rgba {
  float r, g, b, a;
};

Rgba rgb(int hex, float a = 1) {
  return {((hex >> 16) & 255) / 255.0f, ((hex >> 8) & 255) / 255.0f, (hex & 255) / 255.0f, a};
}

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h, Rgba{0, 0, 0, 0}) {}
  int width() const { return w_; }
  int height() const { return h_; }

  // Source-over blend of `c` with extra coverage `cover` at pixel (x, y).
  void blend(int x, int y, Rgba c, float cover) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    float a = clamp01(c.a * cover);
    if (a <= 0) return;
    Rgba& d = px_[static_cast<size_t>(y) * w_ + x];
    float outA = a + d.a * (1 - a);
    if (outA <= 0) return;
    d.r = (c.r * a + d.r * d.a * (1 - a)) / outA;
    d.g = (c.g * a + d.g * d.a * (1 - a)) / outA;
    d.b = (c.b * a + d.b * d.a * (1 - a)) / outA;
    d.a = outA;
  }

  // Fills every pixel inside the box whose signed distance (negative inside) `sd` returns,
  // coloured by `colour` at that point.
  template <class Sd, class Colour>
  void fill(float x0, float y0, float x1, float y1, Sd sd, Colour colour) {
    int ix0 = std::max(0, static_cast<int>(std::floor(x0)) - 1);
    int iy0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
    int ix1 = std::min(w_ - 1, static_cast<int>(std::ceil(x1)) + 1);
    int iy1 = std::min(h_ - 1, static_cast<int>(std::ceil(y1)) + 1);
    for (int y = iy0; y <= iy1; ++y) {
      for (int x = ix0; x <= ix1; ++x) {
        float px = x + 0.5f, py = y + 0.5f;
        float cover = clamp01(0.5f - sd(px, py));
        if (cover > 0) blend(x, y, colour(px, py), cover);
      }
    }
  }

  bool save(const std::string& path) const {
    std::vector<unsigned char> bytes(px_.size() * 4);
    for (size_t i = 0; i < px_.size(); ++i) {
      bytes[i * 4 + 0] = static_cast<unsigned char>(std::lround(clamp01(px_[i].r) * 255));
      bytes[i * 4 + 1] = static_cast<unsigned char>(std::lround(clamp01(px_[i].g) * 255));
      bytes[i * 4 + 2] = static_cast<unsigned char>(std::lround(clamp01(px_[i].b) * 255));
      bytes[i * 4 + 3] = static_cast<unsigned char>(std::lround(clamp01(px_[i].a) * 255));
    }
    return stbi_write_png(path.c_str(), w_, h_, 4, bytes.data(), w_ * 4) != 0;
  }

 private:
  int w_, h_;
  std::vector<Rgba> px_;
};

// --- shapes ---

void disc(Canvas& c, float cx, float cy, float r, Rgba colour) {
  c.fill(
      cx - r, cy - r, cx + r, cy + r,
      [&](float x, float y) { return std::hypot(x - cx, y - cy) - r; },
      [&](float, float) { return colour; });
}

// A disc shaded from `inner` at the centre to `outer` at the rim, lit from the top.
void shadedDisc(Canvas& c, float cx, float cy, float r, Rgba inner, Rgba outer, float light) {
  c.fill(
      cx - r, cy - r, cx + r, cy + r,
      [&](float x, float y) { return std::hypot(x - cx, y - cy) - r; },
      [&](float x, float y) {
        float t = clamp01(std::hypot(x - cx, y - cy) / r);
        float lift = light * (1 - clamp01((y - (cy - r)) / (2 * r)));
        auto mix = [&](float a, float b) { return clamp01(a + (b - a) * t + lift); };
        return Rgba{mix(inner.r, outer.r), mix(inner.g, outer.g), mix(inner.b, outer.b),
                    inner.a + (outer.a - inner.a) * t};
      });
}

void ring(Canvas& c, float cx, float cy, float r0, float r1, Rgba colour) {
  float mid = 0.5f * (r0 + r1), half = 0.5f * (r1 - r0);
  c.fill(
      cx - r1, cy - r1, cx + r1, cy + r1,
      [&](float x, float y) { return std::fabs(std::hypot(x - cx, y - cy) - mid) - half; },
      [&](float, float) { return colour; });
}

// Screen angle in degrees (0 right, clockwise positive) normalised so that it lies in
// [from, from + 360).
float angleFrom(float x, float y, float cx, float cy, float from) {
  float a = std::atan2(y - cy, x - cx) * 180 / kPi;
  while (a < from) a += 360;
  while (a >= from + 360) a -= 360;
  return a;
}

// Part of a ring between two screen angles (degrees, a0 < a1).
void arcBand(Canvas& c, float cx, float cy, float r0, float r1, float a0, float a1, Rgba colour) {
  float mid = 0.5f * (r0 + r1), half = 0.5f * (r1 - r0);
  c.fill(
      cx - r1, cy - r1, cx + r1, cy + r1,
      [&](float x, float y) {
        float d = std::hypot(x - cx, y - cy);
        float radial = std::fabs(d - mid) - half;
        float a = angleFrom(x, y, cx, cy, a0 - 180);
        float outside = std::max(a0 - a, a - a1);  // degrees outside the span
        float angular = outside * kPi / 180 * d;
        return std::max(radial, angular);
      },
      [&](float, float) { return colour; });
}

float segmentDistance(float px, float py, float x0, float y0, float x1, float y1) {
  float dx = x1 - x0, dy = y1 - y0;
  float len2 = dx * dx + dy * dy;
  float t = len2 > 0 ? clamp01(((px - x0) * dx + (py - y0) * dy) / len2) : 0;
  return std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
}

void line(Canvas& c, float x0, float y0, float x1, float y1, float width, Rgba colour) {
  float h = 0.5f * width;
  c.fill(
      std::min(x0, x1) - h, std::min(y0, y1) - h, std::max(x0, x1) + h, std::max(y0, y1) + h,
      [&](float x, float y) { return segmentDistance(x, y, x0, y0, x1, y1) - h; },
      [&](float, float) { return colour; });
}

// A convex polygon (points in order), anti-aliased by the distance to its nearest edge.
void polygon(Canvas& c, const std::vector<std::pair<float, float>>& pts, Rgba colour) {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (auto [x, y] : pts) {
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
  c.fill(
      x0, y0, x1, y1,
      [&](float x, float y) {
        float nearest = 1e9f;
        bool inside = false;
        for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
          auto [xi, yi] = pts[i];
          auto [xj, yj] = pts[j];
          nearest = std::min(nearest, segmentDistance(x, y, xi, yi, xj, yj));
          if (((yi > y) != (yj > y)) && (x < (xj - xi) * (y - yi) / (yj - yi) + xi))
            inside = !inside;
        }
        return inside ? -nearest : nearest;
      },
      [&](float, float) { return colour; });
}

// --- text ---

class Font {
 public:
  bool open(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    data_.assign(std::istreambuf_iterator<char>(in), {});
    return stbtt_InitFont(&info_, reinterpret_cast<unsigned char*>(data_.data()), 0) != 0;
  }

  // Draws `text` centred on (cx, cy) with a cap height of about `px` pixels.
  void draw(Canvas& c, const std::string& text, float cx, float cy, float px, Rgba colour) {
    float scale = stbtt_ScaleForPixelHeight(&info_, px * 1.35f);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info_, &ascent, &descent, &gap);
    float width = 0;
    for (char ch : text) {
      int advance = 0, bearing = 0;
      stbtt_GetCodepointHMetrics(&info_, ch, &advance, &bearing);
      width += advance * scale;
    }
    // Digits and capitals sit between the baseline and about 0.72 of the ascent.
    float baseline = cy + 0.5f * 0.72f * ascent * scale;
    float pen = cx - 0.5f * width;
    for (char ch : text) {
      int advance = 0, bearing = 0;
      stbtt_GetCodepointHMetrics(&info_, ch, &advance, &bearing);
      int w = 0, h = 0, xoff = 0, yoff = 0;
      float shift = pen - std::floor(pen);
      unsigned char* bitmap = stbtt_GetCodepointBitmapSubpixel(&info_, scale, scale, shift, 0, ch,
                                                               &w, &h, &xoff, &yoff);
      int ox = static_cast<int>(std::floor(pen)) + xoff;
      int oy = static_cast<int>(std::lround(baseline)) + yoff;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) c.blend(ox + x, oy + y, colour, bitmap[y * w + x] / 255.0f);
      stbtt_FreeBitmap(bitmap, nullptr);
      pen += advance * scale;
    }
  }

 private:
  std::vector<char> data_;
  stbtt_fontinfo info_{};
};

// --- gauge parts ---

// A scale around (cx, cy): `values` 0..maxValue mapped onto minAngle..maxAngle.
struct Scale {
  float cx, cy;
  float minAngle, maxAngle, maxValue;
  float angleOf(float value) const { return minAngle + (maxAngle - minAngle) * value / maxValue; }
  float x(float value, float r) const { return cx + r * std::cos(angleOf(value) * kPi / 180); }
  float y(float value, float r) const { return cy + r * std::sin(angleOf(value) * kPi / 180); }
};

struct TickStyle {
  float outer;  // radius where ticks start
  float majorLen, minorLen;
  float majorWidth, minorWidth;
  float majorStep, minorStep;
  Rgba colour;
};

void ticks(Canvas& c, const Scale& s, const TickStyle& t) {
  int minorCount = static_cast<int>(std::lround(s.maxValue / t.minorStep));
  for (int i = 0; i <= minorCount; ++i) {
    float v = i * t.minorStep;
    bool major = std::fabs(std::remainder(v, t.majorStep)) < 1e-3f;
    float len = major ? t.majorLen : t.minorLen;
    line(c, s.x(v, t.outer), s.y(v, t.outer), s.x(v, t.outer - len), s.y(v, t.outer - len),
         major ? t.majorWidth : t.minorWidth, t.colour);
  }
}

void numbers(Canvas& c, Font& f, const Scale& s, float step, float radius, float px, Rgba colour,
             float divide = 1) {
  int count = static_cast<int>(std::lround(s.maxValue / step));
  for (int i = 0; i <= count; ++i) {
    float v = i * step;
    f.draw(c, std::to_string(static_cast<int>(std::lround(v / divide))), s.x(v, radius),
           s.y(v, radius), px, colour);
  }
}

// A needle pointing right: its near end at x = 0 (the pivot side), tapering to a point at the far
// end, with a darker spine and a short counterweight when `tail` > 0.
Canvas needle(int w, int h, Rgba body, Rgba spine, float tail) {
  Canvas c(w, h);
  float mid = h * 0.5f;
  float base = h * 0.42f;
  polygon(c,
          {{0, mid - base},
           {w - 2.0f, mid - 1.0f},
           {w - 0.5f, mid},
           {w - 2.0f, mid + 1.0f},
           {0, mid + base}},
          body);
  line(c, 1, mid, w - 6.0f, mid, std::max(1.0f, h * 0.12f), spine);
  if (tail > 0)
    polygon(
        c, {{0, mid - base}, {tail, mid - base * 0.8f}, {tail, mid + base * 0.8f}, {0, mid + base}},
        spine);
  return c;
}

// A domed cap: a shaded disc with a rim and a highlight.
Canvas cap(int size, Rgba base, Rgba rim) {
  Canvas c(size, size);
  float r = size * 0.5f - 1;
  float m = size * 0.5f;
  shadedDisc(c, m, m, r, {base.r + 0.25f, base.g + 0.25f, base.b + 0.25f, 1}, base, 0.1f);
  ring(c, m, m, r - std::max(1.5f, size * 0.08f), r, rim);
  disc(c, m - r * 0.3f, m - r * 0.35f, r * 0.22f, {1, 1, 1, 0.35f});
  return c;
}

// The common dial: bezel, face, scale, numbers and label.
struct DialStyle {
  int size;
  int bezelOuter, bezelInner;
  Rgba faceInner, faceOuter;
  Rgba tick, number, redZone;
  float minAngle, maxAngle;
  int maxValue;
  float majorStep, minorStep, numberStep;
  float redFrom;     // value where the red zone starts (>= maxValue: none)
  float numberSize;  // cap height of the numbers, as a share of the face radius
  const char* label;
};

Canvas dial(Font& bold, Font& regular, const DialStyle& d) {
  Canvas c(d.size, d.size);
  float m = d.size * 0.5f;
  float r = m - 2;
  shadedDisc(c, m, m, r, rgb(d.bezelInner), rgb(d.bezelOuter), 0.18f);
  float face = r * 0.9f;
  shadedDisc(c, m, m, face, d.faceInner, d.faceOuter, 0.0f);
  ring(c, m, m, face - 1.5f, face, {0, 0, 0, 0.6f});
  Scale s{m, m, d.minAngle, d.maxAngle, static_cast<float>(d.maxValue)};
  float outer = face * 0.93f;
  if (d.redFrom < d.maxValue) {
    arcBand(c, m, m, outer - face * 0.07f, outer, s.angleOf(d.redFrom), s.angleOf(d.maxValue),
            d.redZone);
  }
  ticks(c, s,
        {outer, face * 0.14f, face * 0.07f, face * 0.025f, face * 0.012f, d.majorStep, d.minorStep,
         d.tick});
  numbers(c, bold, s, d.numberStep, face * 0.64f, face * d.numberSize, d.number);
  if (*d.label) regular.draw(c, d.label, m, m - face * 0.5f, face * 0.06f, d.number);
  return c;
}

// A small engine-speed scale (0..8 thousand) drawn into a dial around (cx, cy).
void rpmSubDial(Canvas& c, Font& bold, Font& regular, float cx, float cy, float r, float minAngle,
                float maxAngle, Rgba face, Rgba tick, Rgba red) {
  disc(c, cx, cy, r, face);
  ring(c, cx, cy, r - 1.2f, r, {0, 0, 0, 0.7f});
  Scale s{cx, cy, minAngle, maxAngle, 8000};
  arcBand(c, cx, cy, r * 0.78f, r * 0.9f, s.angleOf(6500), s.angleOf(8000), red);
  ticks(c, s, {r * 0.9f, r * 0.2f, r * 0.1f, r * 0.05f, r * 0.03f, 1000, 500, tick});
  numbers(c, bold, s, 1000, r * 0.58f, r * 0.17f, tick, 1000);
  regular.draw(c, "x1000", cx, cy + r * 0.45f, r * 0.1f, tick);
}

bool write(const Canvas& c, const std::string& dir, const std::string& name) {
  std::string path = dir + "/" + name + ".png";
  if (!c.save(path)) {
    std::fprintf(stderr, "make_gauges: cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("%s %dx%d\n", path.c_str(), c.width(), c.height());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_gauges OUTPUT_DIR [FONT_DIR]\n");
    return 2;
  }
  std::string out = argv[1];
  std::string fonts = argc > 2 ? argv[2] : "/usr/share/fonts/truetype/dejavu";
  Font bold, regular;
  if (!bold.open(fonts + "/DejaVuSans-Bold.ttf") || !regular.open(fonts + "/DejaVuSans.ttf")) {
    std::fprintf(stderr, "make_gauges: DejaVu fonts not found in %s\n", fonts.c_str());
    return 2;
  }
  bool ok = true;

  // 1: sport, black face, 0..240 km/h, red zone, engine-speed sub-dial below the centre.
  {
    DialStyle d{512,
                0x2a2a2e,
                0x8a8c92,
                rgb(0x24262b),
                rgb(0x0b0b0d),
                rgb(0xf2f2f2),
                rgb(0xf2f2f2),
                rgb(0xd8262b, 0.95f),
                -210,
                30,
                240,
                20,
                5,
                20,
                200,
                0.082f,
                ""};
    Canvas c = dial(bold, regular, d);
    rpmSubDial(c, bold, regular, 256, 256 + 124, 58, -210, 30, rgb(0x15161a), rgb(0xe8e8e8),
               rgb(0xd8262b, 0.95f));
    ok &= write(c, out, "gauge_dial1");
    ok &= write(needle(200, 20, rgb(0xff3b2f), rgb(0x8e1510), 20), out, "gauge_needle1");
    ok &= write(cap(48, rgb(0x303236), rgb(0x9a9ca2)), out, "gauge_cap1");
    ok &= write(needle(52, 8, rgb(0xff8a1f), rgb(0x8a4306), 0), out, "gauge_rpm_needle1");
    ok &= write(cap(12, rgb(0x303236), rgb(0x9a9ca2)), out, "gauge_rpm_cap1");
  }
  // 2: classic, ivory face, black numbers, 0..240 km/h; the engine-speed scale is off.
  {
    DialStyle d{512,
                0x6b5a3c,
                0xd8c9a3,
                rgb(0xfbf6e6),
                rgb(0xe4dcc4),
                rgb(0x1c1c1c),
                rgb(0x1c1c1c),
                rgb(0xb3181d, 0.9f),
                -225,
                45,
                240,
                20,
                10,
                20,
                220,
                0.082f,
                "SPEED"};
    ok &= write(dial(bold, regular, d), out, "gauge_dial2");
    ok &= write(needle(224, 18, rgb(0x151515), rgb(0xc0392b), 40), out, "gauge_needle2");
    ok &= write(cap(44, rgb(0x1f1f1f), rgb(0xb8a070)), out, "gauge_cap2");
  }
  // 3: night blue, cyan scale to 260 km/h, engine-speed needle on the same pivot.
  {
    DialStyle d{512,
                0x0e2236,
                0x4a7aa8,
                rgb(0x10304f),
                rgb(0x050d18),
                rgb(0x7fe8ff),
                rgb(0xc8f6ff),
                rgb(0xff2d6f, 0.9f),
                -225,
                45,
                260,
                20,
                5,
                20,
                240,
                0.08f,
                ""};
    Canvas c = dial(bold, regular, d);
    // An inner engine-speed scale read by the short needle (0..8 thousand).
    Scale s{256, 256, -225, 45, 8000};
    float r = 232 * 0.9f * 0.43f;
    arcBand(c, 256, 256, r - 8, r, s.angleOf(6500), s.angleOf(8000), rgb(0xff2d6f, 0.85f));
    ticks(c, s, {r, 14, 7, 3.2f, 1.8f, 1000, 500, rgb(0xffd36b)});
    numbers(c, bold, s, 1000, r - 28, 13, rgb(0xffd36b), 1000);
    ok &= write(c, out, "gauge_dial3");
    ok &= write(needle(200, 16, rgb(0x8ff3ff), rgb(0x1b7c91), 16), out, "gauge_needle3");
    ok &= write(cap(56, rgb(0x0d2238), rgb(0x7fe8ff)), out, "gauge_cap3");
    ok &= write(needle(84, 12, rgb(0xffd36b), rgb(0x8b6410), 0), out, "gauge_rpm_needle3");
    ok &= write(cap(20, rgb(0x0d2238), rgb(0xffd36b)), out, "gauge_rpm_cap3");
  }
  // 4: racing orange, 0..300 km/h on a 270-degree sweep, engine-speed sub-dial below the centre.
  {
    DialStyle d{512,
                0x1a1a1a,
                0x5c5c5c,
                rgb(0xff9a2e),
                rgb(0xc75a0a),
                rgb(0x141414),
                rgb(0x141414),
                rgb(0x141414, 0.85f),
                -225,
                45,
                300,
                50,
                10,
                50,
                260,
                0.1f,
                "RACING"};
    Canvas c = dial(bold, regular, d);
    rpmSubDial(c, bold, regular, 256, 256 + 112, 56, -210, 30, rgb(0x1b1b1b), rgb(0xffb866),
               rgb(0xff3b2f, 0.95f));
    ok &= write(c, out, "gauge_dial4");
    ok &= write(needle(220, 18, rgb(0xfafafa), rgb(0x303030), 36), out, "gauge_needle4");
    ok &= write(cap(52, rgb(0x141414), rgb(0x5c5c5c)), out, "gauge_cap4");
    ok &= write(needle(50, 8, rgb(0xffb866), rgb(0x7a4a10), 0), out, "gauge_rpm_needle4");
    ok &= write(cap(10, rgb(0x141414), rgb(0xffb866)), out, "gauge_rpm_cap4");
  }
  return ok ? 0 : 1;
}
