#pragma once
// UIManager: opens windows from templates and keeps a registry of open
// windows by id (a lookup table only: stacking comes from each window's
// canvas order). A window opened from a template path is registered under
// the path's file name without extension. Bulk operations work on a
// snapshot, because closing windows remove themselves from the registry.
//
// Templates load through the prefab loader (the shell installs its own; by
// default the built-in resources). Windows go under the given parent, else
// under the "UIParent" container. CloseSceneAll keeps message boxes open;
// compelled, it also clears the object pools and empties the effect
// containers. The manager fronts the shared waiting indicator (one window
// "UIWaiting", reference-counted) and the stacking hint messages.
// Lazily created singleton; DestroyInstance empties the registry.
// Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "basic/CompositeFormat.h"
#include "core/Singleton.h"
#include "engine/GameObject.h"
#include "engine/Template.h"
#include "luabind/Ref.h"
#include "ui/UIWnd.h"

namespace tideshell {

class UIHintMessage;

// Window layers; a window's canvas order starts at layer x 100.
enum class UILayerLevel : std::int32_t {
    EffectBelowUI = 1,
    UIBackground = 2,
    EffectAboveUI = 3,
    UINormal = 4,
    UIHigh = 5,
    UIWaiting = 6,
    UIMessageBox = 7,
    UIHintMessage = 8,
};

class UIManager final : public Singleton<UIManager> {
public:
    using PrefabLoader = std::function<std::shared_ptr<const engine::Template>(const std::string& path)>;
    // Empty: engine::Resources::LoadTemplate.
    static void SetPrefabLoader(PrefabLoader loader);

    UIManager() = default;

    engine::Ref<UIWnd> Open(const std::string& path, const engine::Ref<engine::Transform>& parent = nullptr);
    void Show(const std::string& id);
    void Hide(const std::string& id);
    void HideAll();
    void Close(const std::string& id);
    void CloseAll();
    void CloseSceneAll(bool compel);
    void CloseAllExcept(const std::string& id);
    void Destroy(const std::string& id);
    void DestroyAll();
    void DestroyAllExcept(const std::string& id);
    engine::Ref<UIWnd> FindWnd(const std::string& id) const;
    // The Lua instance of the window registered under id; empty when there
    // is none or it is no Lua-bound window.
    luabind::Table FindLuaObject(const std::string& id) const;
    // The window the back key concerns: among registered live windows that
    // are UI with a layer from 4 to 7, the one with the highest canvas
    // sorting order (the earliest registered on a tie); nothing when none.
    engine::Ref<UIWnd> TopmostBackKeyWindow() const;
    std::vector<engine::Ref<UIWnd>> GetAllWnds() const;
    void Add(const std::string& id, const engine::Ref<UIWnd>& wnd);
    void Remove(const engine::Ref<UIWnd>& wnd);
    void UnInit() override { windowDictionary.clear(); }

    // Opens the indicator when none is registered, then takes a reference.
    void PushWaiting();
    // Gives one back (the indicator closes at its next check below 1).
    void PopWaiting();
    // Closes the indicator at once, whatever its count.
    void CloseWaiting();
    // Pushes the older hints up and opens a new one. A message beginning
    // with "[" that is a JSON array is the key followed by the parameters,
    // which replace args; any other message is the key, with args.
    void ShowHintMessage(const std::string& message, FormatArgs args = {});
    // Destroys every hint at once, without animation.
    void CloseAllHintMessage();

    // Registration order.
    const std::vector<std::pair<std::string, engine::Ref<UIWnd>>>& WindowDictionary() const {
        return windowDictionary;
    }

    // The id of a template path: its file name without extension.
    static std::string WindowId(std::string_view path);

private:
    // The active hints under "UIParent", in hierarchy order.
    static std::vector<engine::Ref<UIHintMessage>> ActiveHints();
    std::vector<std::pair<std::string, engine::Ref<UIWnd>>>::iterator Entry(const std::string& id);
    std::vector<std::pair<std::string, engine::Ref<UIWnd>>> windowDictionary;
};

}  // namespace tideshell
