#pragma once
// The part of an editor connector that both shells share: the custom views and
// sub-controllers by name, and the editor events as core messages (the
// connector's operations 0 to 6). Owns its CustomViewControllers.

#include "customviewcontroller.h"
#include "pluginbase.h"

#include <map>
#include <memory>
#include <string>

class GUIConnectorViews
{
public:
    explicit GUIConnectorViews(PluginBase* pluginCore) : core(pluginCore) {}
    GUIConnectorViews(const GUIConnectorViews&) = delete;
    GUIConnectorViews& operator=(const GUIConnectorViews&) = delete;
    ~GUIConnectorViews()
    {
        for (auto& entry : subControllers)
            delete entry.second;
        for (auto& entry : customViews)
            delete entry.second;
    }

    bool attachCustomView(const std::string& name, ICustomView* view)
    {
        return attach(customViews, name, view, CUSTOM_VIEW_ATTACHED);
    }
    bool detachCustomView(ICustomView* view) { return detach(customViews, view, CUSTOM_VIEW_DETACHED); }
    bool notifyGuiOpened() { return send(GUI_OPENED, nullptr, std::string()); }
    bool notifyGuiClosing()
    {
        if (!core)
            return false;
        for (auto& entry : customViews)
            entry.second->view = nullptr;
        for (auto& entry : subControllers)
            entry.second->view = nullptr;
        return send(GUI_CLOSING, nullptr, std::string());
    }
    bool notifyGuiTimerTick() { return send(GUI_TIMER_TICK, nullptr, std::string()); }
    bool attachSubController(const std::string& name, ICustomView* controller)
    {
        return attach(subControllers, name, controller, SUB_CONTROLLER_ATTACHED);
    }
    bool detachSubController(ICustomView* controller)
    {
        return detach(subControllers, controller, SUB_CONTROLLER_DETACHED);
    }

    PluginBase* core = nullptr; // borrowed
    std::map<std::string, CustomViewController*> customViews;    // owned controllers
    std::map<std::string, CustomViewController*> subControllers; // owned controllers

private:
    using Registry = std::map<std::string, CustomViewController*>;

    bool send(uint32_t code, void* inData, const std::string& inText)
    {
        if (!core)
            return false;
        CoreMessage message;
        message.code = code;
        message.inData = inData;
        message.inText = inText;
        return core->handleMessage(message);
    }
    bool attach(Registry& registry, const std::string& name, ICustomView* view, uint32_t code)
    {
        CustomViewController* controller = nullptr;
        const auto found = registry.find(name);
        if (found == registry.end()) {
            auto owned = std::make_unique<CustomViewController>(view);
            registry.emplace(name, owned.get());
            controller = owned.release();
        } else {
            controller = found->second;
            controller->view = view;
        }
        return send(code, controller, name);
    }
    bool detach(Registry& registry, ICustomView* view, uint32_t code)
    {
        for (auto& entry : registry) {
            if (entry.second->view == view) {
                entry.second->view = nullptr;
                return send(code, entry.second, std::string());
            }
        }
        return false;
    }
};
