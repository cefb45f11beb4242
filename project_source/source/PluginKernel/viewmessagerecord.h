#pragma once
// A message for a custom view: passed by pointer to ICustomView::postMessage and
// copied into the view's queue. A plain value type.

#include <cstdint>
#include <string>

enum ViewMessageType : uint32_t
{
    VIEW_MESSAGE_PLAIN = 1, // no view acts on it
    SET_VIEW_ALPHA = 2,
    QUERY_VIEW = 3,
};

struct ViewMessageRecord
{
    uint32_t messageType = VIEW_MESSAGE_PLAIN;
    bool reservedFlagA = true; // carried and copied; no view reads it
    bool reservedFlagB = false; // carried and copied; no view reads it
    double messageValue = 1.0; // the alpha value of a SET_VIEW_ALPHA message
    std::string queryText; // the query of a QUERY_VIEW message
    std::string replyText; // the answer that a view writes
    void* replyView = nullptr; // the answering view (opaque)
};
