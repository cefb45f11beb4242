#include "cvumeterex.h"

#include "customcontrolsupport.h"

#include "vstgui/cbitmap.h"
#include "vstgui/cdrawcontext.h"

#include <algorithm>
#include <cmath>

namespace VSTGUI {

CVuMeterEx::CVuMeterEx(const CRect& size, CBitmap* onBitmap, CBitmap* offBitmap, int32_t nbLed,
                       bool invertedMeter, bool analogMode, int32_t style)
: CVuMeter(size, onBitmap, offBitmap, nbLed, style)
, invertedMeter(invertedMeter)
, analogMode(analogMode)
{
    // CControl starts the old value at 1: the first redraws would then show
    // a needle falling from full scale each time an editor opens.
    setOldValue(0.f);
}

float CVuMeterEx::nextLevel()
{
    const float v = std::max(getValue(), getOldValue() - getDecreaseStepValue());
    setOldValue(v);
    return meterDetector.processMeterValue(v);
}

void CVuMeterEx::draw(CDrawContext* context)
{
    CBitmap* onBitmap = getOnBitmap();
    if (!onBitmap)
        return; // stays dirty
    if (analogMode)
        drawAnalog(context);
    else
        drawLeds(context, onBitmap);
    // Keeps the old value, which holds the decayed level of this redraw.
    setDirty(false);
}

void CVuMeterEx::drawLeds(CDrawContext* context, CBitmap* onBitmap)
{
    CRect on(rectOn);
    CRect off(rectOff);
    CPoint onOffset(0, 0);
    CPoint offOffset(0, 0);
    bounceValue();

    // Two LEDs are a plain on/off lamp: no decay and no detector step.
    const float d = nbLed == 2 ? (getValue() >= 0.5f ? 1.f : 0.f) : nextLevel();

    const bool horizontal = (style & kHorizontal) != 0;
    const double length = horizontal ? onBitmap->getWidth() : onBitmap->getHeight();
    // Pixels of the bitmap for a level t, in whole LEDs. litPart tells whether
    // t measures the lit or the unlit part, so that a meter without LEDs
    // lights nothing.
    auto pixels = [&](float t, bool litPart) {
        if (nbLed < 1)
            return litPart ? 0. : length;
        const float n = static_cast<float>(nbLed);
        const float leds = std::trunc(n * t + 0.5f) / n;
        const double s = std::trunc(length * static_cast<double>(leds) + 0.5);
        return s < 1. ? 0. : s;
    };

    if (horizontal)
    {
        if (!invertedMeter)
        {
            const double s = pixels(getMin() + d, true);
            off.left += s;
            offOffset.x = s;
            on.right = on.left + s;
        }
        else
        {
            const double s = pixels(getMax() - d, false);
            on.left += s;
            onOffset.x = s;
            off.right = off.left + s;
        }
    }
    else
    {
        if (!invertedMeter)
        {
            const double s = pixels(getMax() - d, false);
            on.top += s;
            onOffset.y = s;
            off.bottom = off.top + s;
        }
        else
        {
            const double s = pixels(d, true);
            off.top += s;
            offOffset.y = s;
            on.bottom = on.top + s;
        }
    }

    if (offBitmap)
        offBitmap->draw(context, off, offOffset, 1.f);
    onBitmap->draw(context, on, onOffset, 1.f);
}

double CVuMeterEx::analogFrameOffset(float d) const
{
    if (!(imageHeight >= 1.) || !(filmstripFrames >= 1.))
        return 0.;
    const double h = invertedMeter ? (zeroFrame / filmstripFrames) * (1. - static_cast<double>(d)) : d;
    double p = std::floor((filmstripFrames - 1.) * imageHeight * h);
    if (!std::isfinite(p))
        return 0.;
    // Whole frames only.
    p -= saturatingTrunc(p) % saturatingTrunc(imageHeight);
    return p;
}

void CVuMeterEx::drawAnalog(CDrawContext* context)
{
    CBitmap* background = getDrawBackground();
    if (!background)
        return;
    bounceValue();
    const float d = nextLevel();
    CPoint offset(0, 0);
    if (getValue() >= 0.f)
        offset.y = analogFrameOffset(d);
    background->draw(context, getViewSize(), offset, 1.f);
}

} // namespace VSTGUI
