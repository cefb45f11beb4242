#pragma once
// A scrolling display of peaks, one column per pixel of its width. The plug-in
// side pushes samples from its own thread (pushValue); each refreshView on the
// GUI thread reduces everything pushed since the last refresh to one peak,
// writes it into the next slot of the ring and redraws. The newest peak stands
// in the column at left + 1, older ones follow to the right.

#include "guiinterfaces.h"
#include "spscblockqueue.h"

#include "vstgui/controls/ccontrol.h"

#include <cstdint>
#include <memory>

namespace VSTGUI {

class WaveView : public CControl, public ICustomView
{
public:
    // The ring has one slot per whole pixel of the width, fixed for the view's
    // life; a view narrower than one pixel has no ring. Throws std::bad_alloc.
    WaveView(const CRect& size, IControlListener* listener, int32_t tag);
    ~WaveView() override;

    // A new view with the same rectangle, listener and tag, and its own empty
    // ring and queue.
    CView* newCopy() const override;
    void draw(CDrawContext* context) override;

    // GUI thread: folds the queued samples into one peak, then invalidates.
    void refreshView() override;
    // Producer thread: queues the sample (dropped when no block can be added).
    void pushValue(double sample) override;

    void setDrawCenterLine(bool state) { drawCenterLine = state; }
    bool getDrawCenterLine() const { return drawCenterLine; }
    int32_t getRingLength() const { return ringLength; }
    int32_t getWriteIndex() const { return writeIndex; }
    bool hasRing() const { return sampleRing != nullptr; }
    // Stored peak of a slot (0 outside the ring).
    double getPeak(int32_t index) const;

private:
    bool drawCenterLine = true;
    std::unique_ptr<double[]> sampleRing;
    int32_t writeIndex = 0;
    int32_t ringLength = 0;
    std::unique_ptr<SPSCBlockQueue<double>> sampleQueue;
};

} // namespace VSTGUI
