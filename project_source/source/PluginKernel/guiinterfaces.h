#pragma once
// The four interfaces through which the editor reaches the plug-in shell it runs
// in, and the shell hands its window to the editor. They carry no data. Their
// operation order is a contract between the editor and both shells: keep it.
//
// None has a virtual destructor. Objects are never deleted through these
// pointers; the destructors are protected so that no one can try.

#include <cstdint>
#include <string>

struct ViewMessageRecord;

// A view that the plug-in side may feed from outside the GUI thread.
class ICustomView
{
public:
    // GUI thread: take everything queued since the last call, then redraw.
    virtual void refreshView() = 0;
    // Producer side (any one thread): queue one value for the view.
    virtual void pushValue(double value) { (void)value; }
    // Producer side (any one thread): queue a copy of a message.
    virtual void postMessage(ViewMessageRecord* message) { (void)message; }

protected:
    ~ICustomView() = default;
};

// Everything the editor asks of, or reports to, the plug-in.
class IGUIPluginConnector
{
public:
    virtual bool attachCustomView(std::string viewName, ICustomView* view) = 0;
    virtual bool detachCustomView(ICustomView* view) = 0;
    virtual bool notifyGuiOpened() = 0;
    virtual bool notifyGuiClosing() = 0;
    virtual bool notifyGuiTimerTick() = 0;
    virtual bool attachSubController(std::string name, ICustomView* controller)
    {
        (void)name;
        (void)controller;
        return false;
    }
    virtual bool detachSubController(ICustomView* controller)
    {
        (void)controller;
        return false;
    }
    virtual uint32_t reservedQueryA() { return 0; }
    virtual uint32_t reservedQueryB() { return 0xFFFFFFFFu; }
    // True ends the editor's handling of that change.
    virtual bool interceptControlChange(int32_t tag, float normalized)
    {
        (void)tag;
        (void)normalized;
        return false;
    }
    virtual void reservedHookA() {}
    virtual void parameterChangedFromGui(int32_t tag, double actual, double normalized)
    {
        (void)tag;
        (void)actual;
        (void)normalized;
    }
    virtual double getNormalizedParameterValue(int32_t tag)
    {
        (void)tag;
        return 0.0;
    }
    virtual void setNormalizedParameterValue(int32_t tag, double normalized)
    {
        (void)tag;
        (void)normalized;
    }
    virtual double getActualParameterValue(int32_t tag)
    {
        (void)tag;
        return 0.0;
    }
    virtual void reservedHookB() {}
    virtual void beginParameterGesture(int32_t tag) { (void)tag; }
    virtual void endParameterGesture(int32_t tag) { (void)tag; }

protected:
    ~IGUIPluginConnector() = default;
};

// The host window that holds the editor.
class IGUIWindowFrame
{
public:
    virtual bool resizeWindowFrame(double left, double top, double right, double bottom) = 0;
    virtual bool queryWindowFrameSize(double& left, double& top, double& right, double& bottom) = 0;
    virtual void setWindowFrameFlag(bool flag) { (void)flag; }

protected:
    ~IGUIWindowFrame() = default;
};

// How a shell hands its window frame to the editor.
class IGUIView
{
public:
    virtual void setWindowFrame(IGUIWindowFrame* frame) = 0;

protected:
    ~IGUIView() = default;
};
