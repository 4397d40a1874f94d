/*
 * Runs a Lua class as the script of a window. Build loads the module, creates an instance, fills
 * in its fields, wires the buttons and caches the script's hook functions; the engine callbacks
 * then forward to those cached hooks with the instance as first argument. TearDown undoes this and
 * runs before another script is loaded and at the end of the component. Button clicks take their
 * own path: OnButtonClicked resolves the callback text at each click, so it sees the current state
 * of the scripts. An empty scriptTable means that no instance exists.
 */
#include "ui/LuaBehaviour.h"

#include <charconv>
#include <cstdint>
#include <stdexcept>

#include "engine/GameObject.h"
#include "engine/Unicode.h"
#include "engine/Collider.h"
#include "lua/LuaManager.h"
#include "luabind/EngineObjects.h"
#include "ui/EventTriggerListener.h"

namespace tideshell {
namespace {

// The module is required by a function taking its name, so the designer's
// text is never spliced into code; the chunk name is the one the scripts'
// error messages show.
constexpr const char* kClassLoader = "return function(name) return require(name) end";

std::string ChunkName(const std::string& luaFile) { return "[" + luaFile + "] chunk "; }

// Anything but a function, nil included, becomes an empty Function, so a missing hook and a field
// of the wrong type are treated alike.
luabind::Function FunctionOf(const luabind::Ref& value) {
    return value.Type() == LUA_TFUNCTION ? luabind::Function(value) : luabind::Function();
}

// Throws when the Lua host is down, so LuaManager must be running before a script is built or a
// button clicked.
luabind::State& Runtime() {
    if (!LuaManager::luaEnv) throw std::logic_error("LuaBehaviour: the Lua host is not running (LuaManager.Init)");
    return *LuaManager::luaEnv;
}

// An injected text: a 32-bit integer, else a number, else the text.
void SetInjected(const luabind::Table& table, const std::string& name, const std::string& text) {
    // The whole text must parse: "42" becomes an integer, "4.5" a number and "12px" stays text.
    // "4000000000" does not fit 32 bits and falls through to a number. "+5" stays text because
    // from_chars takes no plus sign, while "inf" and "nan" do parse as numbers.
    const char* first = text.data();
    const char* last = first + text.size();
    std::int32_t integer = 0;
    if (auto [end, ec] = std::from_chars(first, last, integer); ec == std::errc() && end == last && !text.empty()) {
        table.RawSet(name, integer);
        return;
    }
    double number = 0;
    if (auto [end, ec] = std::from_chars(first, last, number); ec == std::errc() && end == last && !text.empty()) {
        table.RawSet(name, number);
        return;
    }
    table.RawSet(name, text);
}

enum class CallbackKind { Name, Path, Code };

// Sorts the designer's callback text by its characters: "OnBuy" is a Name, "UI.Shop:Buy" a Path
// and "print(1)" Code. One character outside letters, digits, dot and colon makes the whole text
// Code, as does empty or undecodable text. Decoding first lets letters outside ASCII count as
// letters.
CallbackKind Classify(const std::string& text) {
    auto codePoints = engine::unicode::DecodeUtf8(text);
    if (!codePoints || codePoints->empty()) return CallbackKind::Code;
    bool separator = false;
    for (char32_t c : *codePoints) {
        if (c == U'.' || c == U':') {
            separator = true;
        } else if (!engine::unicode::IsLetterOrDigit(c)) {
            return CallbackKind::Code;
        }
    }
    return separator ? CallbackKind::Path : CallbackKind::Name;
}

template <class... A>
void CallHook(const luabind::Function& hook, const luabind::Table& self, A&&... args) {
    // An unbound hook is skipped, so a component without a script, or one torn down, ignores
    // engine events.
    if (hook) hook.Call(self, std::forward<A>(args)...);
}

}  // namespace

void InjectionObject::DescribeRecord(engine::RecordBuilder<InjectionObject>& record) {
    record.Field("name", &InjectionObject::name).Field("value", &InjectionObject::value);
}

void InjectionString::DescribeRecord(engine::RecordBuilder<InjectionString>& record) {
    record.Field("name", &InjectionString::name).Field("value", &InjectionString::value);
}

void ButtonInvoker::DescribeRecord(engine::RecordBuilder<ButtonInvoker>& record) {
    record.Field("button", &ButtonInvoker::button)
        .Field("luaCallbackName", &ButtonInvoker::luaCallbackName)
        .Field("luaCallbackParam", &ButtonInvoker::luaCallbackParam)
        .Field("audioName", &ButtonInvoker::audioName)
        .Field("lockType", &ButtonInvoker::lockType)
        .Field("lockTime", &ButtonInvoker::lockTime);
}

void LuaBehaviour::DescribeType(engine::ComponentTypeBuilder<LuaBehaviour>& type) {
    type.Field("luaFile", &LuaBehaviour::luaFile)
        .Field("injectionObjects", &LuaBehaviour::injectionObjects)
        .Field("injectionStrings", &LuaBehaviour::injectionStrings)
        .Field("buttonInvokers", &LuaBehaviour::buttonInvokers);
}

std::vector<engine::Ref<engine::Behaviour>> LuaBehaviour::FindActive(engine::GameObject& root) {
    std::vector<engine::Ref<engine::Behaviour>> found;
    for (const auto& component : root.GetComponentsInChildren<LuaBehaviour>()) found.emplace_back(component);
    return found;
}

void LuaBehaviour::OnAwake() {
    if (!luaFile.empty()) SetLuaFile(luaFile);
}

void LuaBehaviour::SetLuaFile(const std::string& file) {
    // The old script is torn down before luaFile changes, and so before the new module loads; if
    // Build then throws, the old instance is already gone. OnAwake passes luaFile itself, which
    // makes the next assignment a harmless self-assignment.
    if (scriptTable) TearDown();
    luaFile = file;
    Build();
}

void LuaBehaviour::ClearLuaFile() {
    luaFile.clear();
    TearDown();
}

// The order of the last three steps matters: BindHooks runs the script's "Awake", which must find
// the injected fields and the wired buttons in place. A module that gives no class table throws
// before an instance exists.
void LuaBehaviour::Build() {
    luabind::State& lua = Runtime();
    luabind::Function loader(lua.DoString(kClassLoader, ChunkName(luaFile)).at(0));
    luabind::Ref cls = loader.Call<luabind::Ref>(luaFile);
    // require answers true for a module that returned nothing.
    if (cls.Type() == LUA_TNIL || cls.Type() == LUA_TBOOLEAN)
        throw std::runtime_error("lua脚本:'" + luaFile + "'未能正确返回类对象");
    if (cls.Type() != LUA_TTABLE)
        throw std::runtime_error("lua脚本:'" + luaFile + "' returned a " +
                                 lua_typename(lua.L(), cls.Type()) + ", not a class table");
    luabind::Function make = FunctionOf(luabind::Table(cls).Get<luabind::Ref>("new"));
    if (make) {
        luabind::Ref instance = make.Call<luabind::Ref>();
        // A class without "new", or one whose "new" returns no table, leaves scriptTable empty
        // without an error. The three steps below then do nothing, so its buttons are not wired
        // either.
        if (instance.Type() == LUA_TTABLE) scriptTable = luabind::Table(instance);
    }
    Inject();
    WireButtons();
    BindHooks();
}

void LuaBehaviour::Inject() {
    if (!scriptTable) return;
    scriptTable.RawSet("gameObject", gameObject());
    scriptTable.RawSet("transform", transform());
    scriptTable.RawSet("owner", this);
    // Later writes win on equal names: an injected object called "transform" replaces the one set
    // above, and an injected string replaces an object of the same name.
    for (const auto& injected : injectionObjects) scriptTable.RawSet(injected.name, injected.value);
    for (const auto& injected : injectionStrings) SetInjected(scriptTable, injected.name, injected.value);
}

void LuaBehaviour::WireButtons() {
    if (!scriptTable) return;
    engine::Ref<LuaBehaviour> self(this);
    for (const auto& invoker : buttonInvokers) {
        // Entries without a button or a callback are skipped. Two entries for one button share its
        // single click slot, so the later one replaces the earlier.
        if (!invoker.button || invoker.luaCallbackName.empty()) continue;
        EventTriggerListener::Get(invoker.button)
            ->SetEventHandle(
                EnumTouchEventType::OnClick,
                [self, invoker](engine::PointerEventData&) {
                    // The handler sits on the button and can outlive this component, hence the
                    // check through self. The entry is captured by value, so later edits of
                    // buttonInvokers do not reach buttons already wired.
                    if (LuaBehaviour* component = self.Get()) component->OnButtonClicked(invoker);
                },
                invoker.audioName, invoker.lockType, invoker.lockTime);
    }
}

void LuaBehaviour::BindHooks() {
    if (!scriptTable) return;
    auto read = [this](const char* name) { return FunctionOf(scriptTable.Get<luabind::Ref>(name)); };
    // "Awake" runs before the other hooks are read, so functions it puts on the instance are
    // picked up. Those assigned later are not, since the hooks are cached here. If "Awake" fails,
    // none of the hooks below is bound.
    if (luabind::Function awake = read("Awake")) awake.Call(scriptTable);
    luaStart = read("Start");
    luaUpdate = read("Update");
    luaFixedUpdate = read("FixedUpdate");
    luaLateUpdate = read("LateUpdate");
    luaClose = read("Close");
    luaOnRenderObject = read("OnRenderObject");
    luaOnEnable = read("OnEnable");
    luaOnDisable = read("OnDisable");
    luaOnDestroy = read("OnDestroy");
    luaOnClose = read("OnClose");
    luaOnTriggerEnter = read("OnTriggerEnter");
    luaOnTriggerStay = read("OnTriggerStay");
    luaOnTriggerExit = read("OnTriggerExit");
    luaOnTriggerEnter2D = read("OnTriggerEnter2D");
    luaOnTriggerStay2D = read("OnTriggerStay2D");
    luaOnTriggerExit2D = read("OnTriggerExit2D");
    luaOnCollisionEnter = read("OnCollisionEnter");
    luaOnCollisionStay = read("OnCollisionStay");
    luaOnCollisionExit = read("OnCollisionExit");
    luaOnCollisionEnter2D = read("OnCollisionEnter2D");
    luaOnCollisionStay2D = read("OnCollisionStay2D");
    luaOnCollisionExit2D = read("OnCollisionExit2D");
    // The late update flag comes first, then the fixed update one.
    SetFrameHookUse(static_cast<bool>(luaLateUpdate), static_cast<bool>(luaFixedUpdate));
}

// Must list each hook that BindHooks caches; one left out would still be called after the
// tear-down.
void LuaBehaviour::ClearHooks() {
    for (luabind::Function* hook :
         {&luaStart, &luaUpdate, &luaFixedUpdate, &luaLateUpdate, &luaClose, &luaOnRenderObject, &luaOnEnable,
          &luaOnDisable, &luaOnDestroy, &luaOnClose, &luaOnTriggerEnter, &luaOnTriggerStay, &luaOnTriggerExit,
          &luaOnTriggerEnter2D, &luaOnTriggerStay2D, &luaOnTriggerExit2D, &luaOnCollisionEnter, &luaOnCollisionStay,
          &luaOnCollisionExit, &luaOnCollisionEnter2D, &luaOnCollisionStay2D, &luaOnCollisionExit2D})
        *hook = luabind::Function();
    SetFrameHookUse(false, false);
}

void LuaBehaviour::TearDown() {
    // Copies of the hook and the table, declared before the guard so that they outlive its
    // destructor. The guard runs when this function is left, normally or by an exception, which is
    // after the script's "OnDestroy".
    luabind::Function onDestroy = luaOnDestroy;
    luabind::Table instance = scriptTable;
    // The instance is cleared even when its "OnDestroy" fails: nothing may
    // call into a torn-down instance afterwards.
    struct Clear {
        LuaBehaviour& self;
        luabind::Table& instance;
        ~Clear() {
            self.ClearHooks();
            if (instance && instance.MainState()) {
                // Scripts may still hold the table, so its links to the engine objects are cut.
                // Fields injected from the two lists stay in it.
                instance.RawSet("gameObject", nullptr);
                instance.RawSet("transform", nullptr);
                instance.RawSet("owner", nullptr);
            }
            // With the table and hooks empty, a second TearDown calls nothing: after ClearLuaFile,
            // OnFinalize does not run "OnDestroy" again.
            self.scriptTable = luabind::Table();
        }
    } clear{*this, instance};
    if (onDestroy && instance) onDestroy.Call(instance);
}

// A script with a "Close" function takes over the closing, and UIWnd::Close is not called from
// here. isClosing is set before the call, so a nested or repeated Close returns at once instead of
// entering the script again.
void LuaBehaviour::Close() {
    if (!luaClose) {
        UIWnd::Close();
        return;
    }
    if (isClosed || isClosing) return;
    isClosing = true;
    luaClose.Call(scriptTable);
}

void LuaBehaviour::OnStart() { CallHook(luaStart, scriptTable); }
void LuaBehaviour::OnUpdate() { CallHook(luaUpdate, scriptTable); }
// "OnClose" is a separate hook from "Close": it is called on this notification and replaces
// nothing.
void LuaBehaviour::OnClose() { CallHook(luaOnClose, scriptTable); }
void LuaBehaviour::OnFinalize() { TearDown(); }
void LuaBehaviour::FixedUpdate() { CallHook(luaFixedUpdate, scriptTable); }
void LuaBehaviour::LateUpdate() { CallHook(luaLateUpdate, scriptTable); }
void LuaBehaviour::OnEnable() { CallHook(luaOnEnable, scriptTable); }
void LuaBehaviour::OnDisable() { CallHook(luaOnDisable, scriptTable); }
void LuaBehaviour::OnRenderObject() { CallHook(luaOnRenderObject, scriptTable); }

void LuaBehaviour::OnTriggerEnter(engine::Collider& other) { CallHook(luaOnTriggerEnter, scriptTable, &other); }
void LuaBehaviour::OnTriggerStay(engine::Collider& other) { CallHook(luaOnTriggerStay, scriptTable, &other); }
void LuaBehaviour::OnTriggerExit(engine::Collider& other) { CallHook(luaOnTriggerExit, scriptTable, &other); }
void LuaBehaviour::OnTriggerEnter2D(engine::Collider2D& other) { CallHook(luaOnTriggerEnter2D, scriptTable, &other); }
void LuaBehaviour::OnTriggerStay2D(engine::Collider2D& other) { CallHook(luaOnTriggerStay2D, scriptTable, &other); }
void LuaBehaviour::OnTriggerExit2D(engine::Collider2D& other) { CallHook(luaOnTriggerExit2D, scriptTable, &other); }
void LuaBehaviour::OnCollisionEnter(engine::Collision& c) { CallHook(luaOnCollisionEnter, scriptTable, c); }
void LuaBehaviour::OnCollisionStay(engine::Collision& c) { CallHook(luaOnCollisionStay, scriptTable, c); }
void LuaBehaviour::OnCollisionExit(engine::Collision& c) { CallHook(luaOnCollisionExit, scriptTable, c); }
void LuaBehaviour::OnCollisionEnter2D(engine::Collision2D& c) { CallHook(luaOnCollisionEnter2D, scriptTable, c); }
void LuaBehaviour::OnCollisionStay2D(engine::Collision2D& c) { CallHook(luaOnCollisionStay2D, scriptTable, c); }
void LuaBehaviour::OnCollisionExit2D(engine::Collision2D& c) { CallHook(luaOnCollisionExit2D, scriptTable, c); }

void LuaBehaviour::ReportUnresolved(const std::string& callbackName) const {
    // Without a bridge the unresolved name goes unreported.
    if (auto bridge = LuaManager::Bridge()) bridge->OnClickHandlerNotFound(luaFile, callbackName);
}

void LuaBehaviour::OnButtonClicked(const ButtonInvoker& invoker) {
    // These references point into the entry held by the running callback. CallEventHandle runs a
    // copy of that callback, so they stay valid even if the script replaces the button's handler.
    const std::string& name = invoker.luaCallbackName;
    const std::string& param = invoker.luaCallbackParam;
    // A button destroyed in the meantime reaches the script as a null object.
    engine::Ref<engine::GameObject> button = invoker.button ? invoker.button->gameObject() : nullptr;
    luabind::State& lua = Runtime();
    switch (Classify(name)) {
        case CallbackKind::Code:
            // The text runs as a chunk of its own and gets neither the button nor the parameter.
            lua.DoString(name, ChunkName(luaFile));
            return;
        case CallbackKind::Name: {
            // The instance is asked first and gets itself as the first argument, then button and
            // parameter. A global function of that name is the fallback and gets just the last
            // two.
            if (scriptTable) {
                if (auto method = FunctionOf(scriptTable.Get<luabind::Ref>(name))) {
                    method.Call(scriptTable, button, param);
                    return;
                }
            }
            if (auto function = FunctionOf(lua.Globals().Get<luabind::Ref>(name))) {
                function.Call(button, param);
                return;
            }
            ReportUnresolved(name);
            return;
        }
        case CallbackKind::Path: {
            // The last separator splits off the function: "UI.Shop:Buy" gives the path "UI.Shop",
            // the function "Buy" and method set to true.
            const std::size_t split = name.find_last_of(".:");
            const bool method = name[split] == ':';
            const std::string functionName = name.substr(split + 1);
            // The walk starts at the globals, not at the instance, so a path cannot name a field
            // of this script directly.
            luabind::Table table = lua.Globals();
            std::size_t start = 0;
            const std::string path = name.substr(0, split);
            while (true) {
                const std::size_t dot = path.find('.', start);
                // For the last segment dot is npos, and substr cuts the oversized length to the
                // end of the path. Only dots divide segments here: in "A:B.C" the table looked up
                // is "A:B".
                luabind::Ref next = table.Get<luabind::Ref>(path.substr(start, dot - start));
                if (next.Type() != LUA_TTABLE) {
                    ReportUnresolved(name);
                    return;
                }
                table = luabind::Table(next);
                if (dot == std::string::npos) break;
                start = dot + 1;
            }
            auto function = FunctionOf(table.Get<luabind::Ref>(functionName));
            if (!function) {
                ReportUnresolved(name);
            } else if (method) {
                // A colon passes the table it was found in as the first argument, as a Lua method
                // call does; a dot passes just the button and the parameter.
                function.Call(table, button, param);
            } else {
                function.Call(button, param);
            }
            return;
        }
    }
}

}  // namespace tideshell
