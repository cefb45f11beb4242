#pragma once
// The proxy through which the plug-in feeds one of the editor's custom views: it
// forwards to the view while one is attached and does nothing otherwise. Shared by
// both shells' editor connectors, which own these proxies.

#include "guiinterfaces.h"

class CustomViewController : public ICustomView
{
public:
    explicit CustomViewController(ICustomView* attached = nullptr) : view(attached) {}
    virtual ~CustomViewController() = default; // never touches view

    void refreshView() override
    {
        if (view)
            view->refreshView();
    }
    void pushValue(double value) override
    {
        if (view)
            view->pushValue(value);
    }
    void postMessage(ViewMessageRecord* message) override
    {
        if (view)
            view->postMessage(message);
    }

    ICustomView* view = nullptr; // borrowed; null while no view is attached
};
