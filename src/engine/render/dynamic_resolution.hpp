#pragma once
// Picks the 3D render scale frame by frame so that frames hold a time target: the world is drawn
// into an offscreen target of scale x the window size, and a software rasteriser's cost grows with
// the pixel count. Frames slower than the target lower the scale at once (the more, the further
// over); a run of frames well under it raises the scale slowly, so the scale does not swing. The
// scale moves in steps of 1/32 between `minScale` and `maxScale`. Works headless (plain numbers).
namespace engine {

class DynamicResolution {
 public:
  static constexpr float kStep = 1.0f / 32.0f;

  // `frameSeconds` is the last frame's duration without the pacing wait. Returns the scale to
  // draw the next frame with. Non-finite or negative durations are ignored.
  float update(double frameSeconds, double targetSeconds, float minScale, float maxScale);
  float scale() const { return scale_; }
  void reset(float scale = 1) { scale_ = scale, calmFrames_ = 0, smoothed_ = 0; }

 private:
  float scale_ = 1;
  double smoothed_ = 0;
  int calmFrames_ = 0;
};

}  // namespace engine
