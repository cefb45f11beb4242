#include "customknobview.h"

#include <new>

namespace VSTGUI {

namespace {
constexpr std::size_t kQueueRequest = 15;
} // namespace

CustomKnobView::CustomKnobView(const CRect& size, IControlListener* listener, int32_t tag, int32_t subPixmaps,
                               double heightOfOneImage, CBitmap* background, const CPoint& offset)
: CAnimKnob(size, listener, tag, subPixmaps, heightOfOneImage, background, offset)
, messageQueue(std::make_unique<SPSCBlockQueue<ViewMessageRecord, 32>>(kQueueRequest))
{
}

CustomKnobView::~CustomKnobView() = default;

void CustomKnobView::postMessage(ViewMessageRecord* message)
{
    if (!message)
        return;
    if (message->messageType == QUERY_VIEW && message->queryText == kQueryText)
    {
        message->replyText = kReplyText;
        message->replyView = static_cast<CView*>(this);
    }
    try
    {
        messageQueue->tryPush(*message);
    }
    catch (const std::bad_alloc&)
    {
        // The copy of a string failed: the message is dropped.
    }
}

void CustomKnobView::refreshView()
{
    ViewMessageRecord message;
    while (messageQueue->tryPop(message))
    {
        if (message.messageType == SET_VIEW_ALPHA)
            setAlphaValue(static_cast<float>(message.messageValue));
    }
    invalid();
}

} // namespace VSTGUI
