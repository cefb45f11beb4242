#pragma once
// The editor's meter: the layer's LED meter with ballistics from its own
// MeterDetector, and a second mode, the analog meter, which shows one frame of
// a filmstrip (a needle instrument) instead of lit and unlit segments. Either
// mode can be drawn inverted.
//
// The editor's timer sets the value (normalized, 0..1) and invalidates the
// meter; each redraw advances the meter's own decay and its detector by one
// step. The meter never reports to a listener.

#include "meterdetector.h"

#include "vstgui/controls/cvumeter.h"

namespace VSTGUI {

class CVuMeterEx : public CVuMeter
{
public:
    // size, bitmaps, LED count and style go to CVuMeter. The old value starts
    // at 0, so that a new meter rests at zero instead of falling from full
    // scale.
    CVuMeterEx(const CRect& size, CBitmap* onBitmap, CBitmap* offBitmap, int32_t nbLed, bool invertedMeter,
               bool analogMode, int32_t style);
    ~CVuMeterEx() override = default;

    void draw(CDrawContext* context) override;

    bool isInvertedMeter() const { return invertedMeter; }
    bool isAnalogMode() const { return analogMode; }

    // Analog mode: the frame an inverted meter rests toward, the height of one
    // filmstrip frame in pixels, and the number of frames.
    void setZeroFrame(double frame) { zeroFrame = frame; }
    double getZeroFrame() const { return zeroFrame; }
    void setImageHeight(double height) { imageHeight = height; }
    double getImageHeight() const { return imageHeight; }
    void setFilmstripFrames(double frames) { filmstripFrames = frames; }
    double getFilmstripFrames() const { return filmstripFrames; }

    // The meter's ballistics, configured by the editor when it builds the
    // meter (configureDetector, then resetEnvelope).
    MeterDetector& getMeterDetector() { return meterDetector; }
    const MeterDetector& getMeterDetector() const { return meterDetector; }

    // Pixel offset of the filmstrip frame for a detector output d (analog
    // mode). Degenerate settings (an image height or frame count below 1, a
    // result that is not finite) give frame 0.
    double analogFrameOffset(float d) const;

private:
    void drawLeds(CDrawContext* context, CBitmap* onBitmap);
    void drawAnalog(CDrawContext* context);
    // Applies the control's own decay (at most the decrease step per redraw)
    // and runs one detector step.
    float nextLevel();

    bool invertedMeter;
    bool analogMode;
    double zeroFrame = 52.0;
    double imageHeight = 65.0;
    double filmstripFrames = 80.0;
    MeterDetector meterDetector;
};

} // namespace VSTGUI
