/*
 * Opens windows from prefabs and keeps them in a list of id and window pairs, where the id is the
 * prefab's file name. Open registers a window, the other operations find it by id, and Add and
 * Remove change the same list directly. Closing or destroying a window can change that list, so
 * bulk operations walk a copy and single ones search again afterwards. Hints are the exception:
 * several share one id, so they are found through the scene instead.
 */
#include "ui/UIManager.h"

#include "assets/ObjectPoolManager.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/ui/Canvas.h"
#include "ui/UIHintMessage.h"
#include "ui/UIMessageBox.h"
#include "ui/UIWaiting.h"

namespace tideshell {
namespace {

// The function-local static is built on first use, so a loader can be set during static
// initialisation too. An empty loader makes Open fall back to the engine's resources.
UIManager::PrefabLoader& Loader() {
    static UIManager::PrefabLoader loader;
    return loader;
}

engine::Ref<engine::Transform> ContainerNamed(std::string_view name) {
    auto go = engine::SceneManager::FindByName(name);
    return go ? go->transform() : engine::Ref<engine::Transform>();
}

}  // namespace

void UIManager::SetPrefabLoader(PrefabLoader loader) { Loader() = std::move(loader); }

// "Lobby/UIPanel/UIHintMessage.prefab" gives "UIHintMessage". Only the last extension goes, so
// "a.b.prefab" gives "a.b", and paths that differ only in folder share an id.
std::string UIManager::WindowId(std::string_view path) {
    std::size_t slash = path.find_last_of('/');
    std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::size_t dot = file.find_last_of('.');
    return std::string(dot == std::string_view::npos ? file : file.substr(0, dot));
}

// Returns end() for an unknown id. The iterator does not survive a change to the list, so callers
// must not keep it across Close or an erase.
std::vector<std::pair<std::string, engine::Ref<UIWnd>>>::iterator UIManager::Entry(const std::string& id) {
    return std::find_if(windowDictionary.begin(), windowDictionary.end(),
                        [&](const auto& entry) { return entry.first == id; });
}

engine::Ref<UIWnd> UIManager::Open(const std::string& path, const engine::Ref<engine::Transform>& parent) {
    std::string id = WindowId(path);
    if (auto it = Entry(id); it != windowDictionary.end()) {
        // The copied reference stays usable while Close changes the list that the iterator points
        // into.
        engine::Ref<UIWnd> old = it->second;
        if (old && !old->isClosed && old->AllowOnlyOneInstance()) {
            old->Close();
            // Close may already have removed the entry, so it is searched for again and erased
            // only if still there.
            if (auto again = Entry(id); again != windowDictionary.end()) windowDictionary.erase(again);
        }
    }
    std::shared_ptr<const engine::Template> prefab;
    try {
        prefab = Loader() ? Loader()(path) : engine::Resources::LoadTemplate(path);
    } catch (const std::exception& e) {
        // An exception from the loader is logged and leaves prefab empty, so it ends in the same
        // empty result as a loader that found nothing.
        engine::Log::Exception(e);
    }
    if (!prefab) {
        engine::Log::Error("[UIManager.Open] 预制体加载失败！path:" + path);
        return {};
    }
    auto instance = engine::Instantiate(*prefab);
    engine::Ref<engine::Transform> container = parent ? parent : ContainerNamed("UIParent");
    if (container) instance->transform()->SetParent(container, false);
    auto wnd = instance->GetComponent<UIWnd>();
    if (!wnd) {
        engine::Log::Error("[UIManager] 预制体未添加UIWnd组件！path:" + path);
        return {};
    }
    // Windows that are not UI are returned but not registered, so lookups by id do not find them
    // through Open.
    if (wnd->IsUI()) {
        if (auto it = Entry(id); it != windowDictionary.end())
            it->second = wnd;
        else
            windowDictionary.emplace_back(id, wnd);
    }
    return wnd;
}

void UIManager::Show(const std::string& id) {
    auto wnd = FindWnd(id);
    if (!wnd) {
        engine::Log::Info("窗口不存在id: " + id);
        return;
    }
    wnd->Show();
}

void UIManager::Hide(const std::string& id) {
    auto wnd = FindWnd(id);
    if (!wnd) {
        engine::Log::Error("窗口不存在id: " + id);
        return;
    }
    wnd->Hide();
}

void UIManager::HideAll() {
    // Hiding may change the list, so a copy is walked, and Hide looks each id up afresh.
    auto snapshot = windowDictionary;
    for (const auto& [id, wnd] : snapshot) Hide(id);
}

void UIManager::Close(const std::string& id) {
    auto it = Entry(id);
    if (it == windowDictionary.end()) return;
    engine::Ref<UIWnd> wnd = it->second;
    if (wnd) wnd->Close();
    // Closing may have removed (or shifted) the entry already.
    if (auto again = Entry(id); again != windowDictionary.end() && again->second == wnd) windowDictionary.erase(again);
}

void UIManager::CloseAll() {
    auto snapshot = windowDictionary;
    for (const auto& [id, wnd] : snapshot)
        if (wnd) wnd->Close();
    windowDictionary.clear();
}

void UIManager::CloseSceneAll(bool compel) {
    auto snapshot = windowDictionary;
    for (const auto& [id, wnd] : snapshot) {
        if (!wnd) continue;
        // Message boxes stay open even when compel is set.
        if (wnd.As<UIMessageBox>()) continue;
        wnd->Close();
    }
    if (!compel) return;
    // HasInstance is asked first so that clearing does not touch a pool manager that does not
    // exist yet.
    if (ObjectPoolManager::HasInstance()) ObjectPoolManager::Instance()->ClearAll();
    for (const char* name : {"EffectDown", "EffectUp"})
        if (auto container = ContainerNamed(name)) UIWnd::CloseChildren(container);
}

void UIManager::CloseAllExcept(const std::string& id) {
    auto snapshot = windowDictionary;
    // An id that matches no window closes them all. Entries are not erased here, so readers of the
    // list must cope with empty references.
    for (const auto& [key, wnd] : snapshot)
        if (key != id && wnd) wnd->Close();
}

void UIManager::Destroy(const std::string& id) {
    auto it = Entry(id);
    if (it == windowDictionary.end()) return;
    engine::Ref<UIWnd> wnd = it->second;
    // Erased before the destruction, so anything that runs during teardown no longer finds the
    // window by id.
    windowDictionary.erase(it);
    if (wnd) engine::Destroy(wnd->gameObject());
}

void UIManager::DestroyAll() {
    auto snapshot = windowDictionary;
    for (const auto& [id, wnd] : snapshot)
        if (wnd) engine::Destroy(wnd->gameObject());
    windowDictionary.clear();
}

void UIManager::DestroyAllExcept(const std::string& id) {
    auto snapshot = windowDictionary;
    for (const auto& [key, wnd] : snapshot)
        if (key != id && wnd) engine::Destroy(wnd->gameObject());
}

engine::Ref<UIWnd> UIManager::FindWnd(const std::string& id) const {
    for (const auto& [key, wnd] : windowDictionary)
        if (key == id) return wnd;
    return {};
}

luabind::Table UIManager::FindLuaObject(const std::string& id) const {
    auto wnd = FindWnd(id);
    return wnd ? wnd->LuaObject() : luabind::Table();
}

engine::Ref<UIWnd> UIManager::TopmostBackKeyWindow() const {
    engine::Ref<UIWnd> top;
    int topOrder = 0;
    for (const auto& [key, wnd] : windowDictionary) {
        // Only layers 4 to 7 take part, so a hint on layer 8 cannot block the back key for the
        // window beneath it.
        if (!wnd || !wnd->IsUI() || wnd->OrderInLayer() < 4 || wnd->OrderInLayer() > 7) continue;
        auto canvas = wnd->GetComponent<engine::Canvas>();
        // Without a canvas the layer stands in for the sorting order, layer 5 counting as 500.
        int order = canvas ? canvas->sortingOrder() : wnd->OrderInLayer() * 100;
        // Testing top first lets a window with a negative order be chosen. On equal orders the one
        // earlier in the list wins.
        if (!top || order > topOrder) {
            top = wnd;
            topOrder = order;
        }
    }
    return top;
}

std::vector<engine::Ref<UIWnd>> UIManager::GetAllWnds() const {
    std::vector<engine::Ref<UIWnd>> out;
    for (const auto& [key, wnd] : windowDictionary) out.push_back(wnd);
    return out;
}

void UIManager::Add(const std::string& id, const engine::Ref<UIWnd>& wnd) {
    for (const auto& [key, registered] : windowDictionary)
        if (registered == wnd && !registered.IsNull()) return;
    if (auto it = Entry(id); it != windowDictionary.end())
        it->second = wnd;
    else
        windowDictionary.emplace_back(id, wnd);
}

void UIManager::Remove(const engine::Ref<UIWnd>& wnd) {
    for (auto it = windowDictionary.begin(); it != windowDictionary.end(); ++it)
        if (it->second.Key() == wnd.Key()) {
            // Erasing invalidates the loop's iterator, so the search ends with the first match.
            windowDictionary.erase(it);
            return;
        }
}

// Each call needs a matching PopWaiting, since it retains the shared window whether that was just
// opened or already there.
void UIManager::PushWaiting() {
    auto waiting = FindWnd(UIWaiting::kWindowId).As<UIWaiting>();
    if (!waiting) waiting = Open(UIWaiting::kTemplatePath).As<UIWaiting>();
    if (waiting) waiting->Retain();
}

void UIManager::PopWaiting() {
    if (auto waiting = FindWnd(UIWaiting::kWindowId).As<UIWaiting>()) waiting->Release();
}

void UIManager::CloseWaiting() {
    // Closes the window directly, however many pushes are still outstanding.
    if (auto waiting = FindWnd(UIWaiting::kWindowId)) waiting->Close();
}

// Searches the children of UIParent because the list holds just the latest hint under their common
// id. Closed ones are left out, as they may still be in the scene.
std::vector<engine::Ref<UIHintMessage>> UIManager::ActiveHints() {
    auto container = ContainerNamed("UIParent");
    if (!container) return {};
    std::vector<engine::Ref<UIHintMessage>> hints;
    for (auto& hint : container->gameObject()->GetComponentsInChildren<UIHintMessage>())
        if (!hint->isClosed) hints.push_back(hint);
    return hints;
}

void UIManager::ShowHintMessage(const std::string& message, FormatArgs args) {
    // The older hints move before the new one is opened, so it is not pushed itself. After three
    // messages the first has been raised twice and the second once.
    for (const auto& hint : ActiveHints()) hint->RaiseUp();
    std::string key = message;
    if (auto parsed = UIMessageBox::ParseContentArray(message)) {
        key = std::move(parsed->first);
        // Arguments embedded in the message replace those passed by the caller.
        args = std::move(parsed->second);
    }
    if (auto hint = Open(UIHintMessage::kTemplatePath).As<UIHintMessage>())
        hint->SetLangText(std::move(key), std::move(args));
}

void UIManager::CloseAllHintMessage() {
    // Destroys the objects directly, without the fade-out that ends a hint's normal life.
    for (const auto& hint : ActiveHints()) engine::Destroy(hint->gameObject());
}

}  // namespace tideshell
