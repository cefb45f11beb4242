#pragma once
// A filmstrip knob that the plug-in side can send messages to. postMessage
// (any one producer thread) answers a query at once in the caller's record and
// queues a copy of the message; refreshView (GUI thread) applies the queued
// messages and redraws.

#include "guiinterfaces.h"
#include "spscblockqueue.h"
#include "viewmessagerecord.h"

#include "vstgui/controls/cknob.h"

#include <cstdint>
#include <memory>

namespace VSTGUI {

class CustomKnobView : public CAnimKnob, public ICustomView
{
public:
    // The text a QUERY_VIEW message must carry exactly, and the answer.
    static constexpr const char* kQueryText = "Hello There!";
    static constexpr const char* kReplyText = "I'm Here!!";

    // All arguments go to CAnimKnob. Throws std::bad_alloc.
    CustomKnobView(const CRect& size, IControlListener* listener, int32_t tag, int32_t subPixmaps,
                   double heightOfOneImage, CBitmap* background, const CPoint& offset);
    // Messages still queued are destroyed with the queue.
    ~CustomKnobView() override;

    // GUI thread: applies every queued SET_VIEW_ALPHA message, oldest first,
    // drops the others, then invalidates (also when nothing was queued).
    void refreshView() override;
    // Producer thread: a QUERY_VIEW message with exactly kQueryText gets
    // kReplyText and this view (as a CView*) in replyView before the call
    // returns; then a copy of the message is queued (dropped when no block can
    // be added). A null message is ignored.
    void postMessage(ViewMessageRecord* message) override;

private:
    // Blocks of at most 32 messages.
    std::unique_ptr<SPSCBlockQueue<ViewMessageRecord, 32>> messageQueue;
};

} // namespace VSTGUI
