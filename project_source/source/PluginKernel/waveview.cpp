/*
 * Shows a scrolling strip of peaks. pushValue queues samples from the producer thread.
 * refreshView, on the GUI thread, drains them into one peak and stores its magnitude in sampleRing
 * at writeIndex. draw walks the ring backwards from the newest slot, one column per slot.
 */
#include "waveview.h"

#include "customcontrolsupport.h"

#include "vstgui/cdrawcontext.h"

#include <cmath>

namespace VSTGUI {

namespace {

constexpr std::size_t kQueueRequest = 15;

} // namespace

WaveView::WaveView(const CRect& size, IControlListener* listener, int32_t tag)
: CControl(size, listener, tag)
, ringLength(saturatingTrunc(size.getWidth()))
, sampleQueue(std::make_unique<SPSCBlockQueue<double>>(kQueueRequest))
{
    // The trailing () zero-fills the ring, so slots not yet written draw as empty peaks.
    if (ringLength >= 1)
        sampleRing.reset(new double[static_cast<std::size_t>(ringLength)]());
}

WaveView::~WaveView() = default;

CView* WaveView::newCopy() const
{
    return new WaveView(getViewSize(), getListener(), getTag());
}

double WaveView::getPeak(int32_t index) const
{
    if (!sampleRing || index < 0 || index >= ringLength)
        return 0.;
    return sampleRing[static_cast<std::size_t>(index)];
}

void WaveView::pushValue(double sample)
{
    if (sampleQueue)
        sampleQueue->tryPush(sample);
}

void WaveView::refreshView()
{
    double peak = 0.;
    // With nothing queued, the ring and writeIndex stay as they are, but the view is still
    // redrawn.
    if (!sampleQueue || !sampleQueue->tryPop(peak))
    {
        invalid();
        return;
    }
    double sample = 0.;
    // The largest sample queued since the last refresh becomes the peak.
    while (sampleQueue->tryPop(sample))
    {
        if (sample > peak)
            peak = sample;
    }
    if (sampleRing)
    {
        sampleRing[static_cast<std::size_t>(writeIndex)] = static_cast<float>(std::fabs(peak));
        ++writeIndex;
        // Wraps at the end: with ringLength 200, writing slot 199 sets writeIndex back to 0.
        if (writeIndex > ringLength - 1)
            writeIndex = 0;
    }
    invalid();
}

void WaveView::draw(CDrawContext* context)
{
    const CRect r = getViewSize();
    context->setLineWidth(1);
    context->setFillColor(CColor(200, 200, 200, 255));
    context->setFrameColor(CColor(0, 0, 0, 255));
    context->drawRect(r, kDrawFilledAndStroked);
    context->setFrameColor(CColor(32, 0, 255, 200));
    context->setLineWidth(1);

    if (sampleRing && ringLength >= 2)
    {
        const double height = r.bottom - r.top;
        const double centre = r.bottom - height * 0.5;
        // Starts one slot behind writeIndex, at the newest peak, and draws ringLength - 1 columns,
        // so the oldest slot, the next to be overwritten, is left out.
        int32_t i = writeIndex - 1 < 0 ? ringLength - 1 : writeIndex - 1;
        for (int32_t column = 1; column < ringLength; ++column)
        {
            double length = height * sampleRing[static_cast<std::size_t>(i)];
            // Peaks within two pixels of full height are drawn at full height; a zero peak still
            // gets a 0.1-pixel bar split about the centre.
            if (length > height - 2)
                length = height;
            if (length == 0)
                length = static_cast<double>(0.1f);
            const double x = r.left + column;
            if (drawCenterLine)
            {
                context->drawLine(CPoint(x, centre), CPoint(x, centre - 1));
                context->drawLine(CPoint(x, centre), CPoint(x, centre + 1));
            }
            context->drawLine(CPoint(x, centre), CPoint(x, centre - length / 2));
            context->drawLine(CPoint(x, centre), CPoint(x, centre + length / 2));
            i = i - 1 < 0 ? ringLength - 1 : i - 1;
        }
    }
    setDirty(false);
}

} // namespace VSTGUI
