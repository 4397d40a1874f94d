#pragma once
// LuaBehaviour: lets a Lua class drive a scene object. SetLuaFile loads the
// class (a module path in require form), makes an instance with its "new",
// injects "gameObject", "transform", "owner" (this component) and the
// designer values, wires the designer's buttons to Lua callbacks (with
// click sound and lock), calls the instance's "Awake" once and binds the
// other hooks by their fixed names. The engine's lifecycle, physics and
// render hooks and the window's start, update and close reach the bound
// methods with the instance first; a missing method is skipped.
//
// A window base (UIWnd) that is not a UI window itself (IsUI false); LuaWnd
// makes it one. Order for a designer-set luaFile: class loaded, instance
// made, values injected, buttons wired, "Awake", then "OnEnable", then
// "Start" before the first frame.
//
// Click callbacks (luaCallbackName N, param P, button object G): N made of
// letters and digits only (Unicode sense) is a name: the instance's method
// N(self, G, P), else the global function N(G, P). Letters, digits and at
// least one "." or ":" make a path walked from the globals: "A.B:F" calls
// A.B:F(G, P), "A.F" calls A.F(G, P). Anything else (an underscore
// included) runs as Lua code. What cannot be resolved goes to the bridge's
// OnClickHandlerNotFound(luaFile, N).
//
// Click handlers hold a weak reference to their component: once it is gone
// a click on its buttons calls nothing.
//
// Lua errors in hooks and callbacks are thrown as luabind::LuaError and end
// the engine callback (the engine logs them). Main thread only.
#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "luabind/Luabind.h"
#include "ui/TouchHandle.h"
#include "ui/UIWnd.h"

namespace tideshell {

struct InjectionObject {
    std::string name;
    engine::Ref<engine::GameObject> value;
    static void DescribeRecord(engine::RecordBuilder<InjectionObject>& record);
};

struct InjectionString {
    std::string name;
    std::string value;
    static void DescribeRecord(engine::RecordBuilder<InjectionString>& record);
};

struct ButtonInvoker {
    engine::Ref<engine::Button> button;
    std::string luaCallbackName;
    std::string luaCallbackParam;
    std::string audioName;
    ButtonLockType lockType = ButtonLockType::None;
    float lockTime = 0.5f;
    static void DescribeRecord(engine::RecordBuilder<ButtonInvoker>& record);
};

class LuaBehaviour : public UIWnd {
    ENGINE_COMPONENT(LuaBehaviour, UIWnd)
public:
    LuaBehaviour() = default;

    std::string luaFile;
    std::vector<InjectionObject> injectionObjects;
    std::vector<InjectionString> injectionStrings;
    std::vector<ButtonInvoker> buttonInvokers;
    luabind::Table scriptTable;

    luabind::Function luaStart, luaUpdate, luaFixedUpdate, luaLateUpdate, luaClose, luaOnRenderObject, luaOnEnable,
        luaOnDisable, luaOnDestroy;
    luabind::Function luaOnTriggerEnter, luaOnTriggerStay, luaOnTriggerExit, luaOnTriggerEnter2D,
        luaOnTriggerStay2D, luaOnTriggerExit2D, luaOnCollisionEnter, luaOnCollisionExit, luaOnCollisionStay,
        luaOnCollisionEnter2D, luaOnCollisionExit2D, luaOnCollisionStay2D;
    luabind::Function luaOnClose;
    // A slot for the scripts; never bound or called here.
    luabind::Function luaOnAnimationEnd;

    bool IsUI() const override { return false; }
    const luabind::Table& luaData() const { return scriptTable; }
    luabind::Table LuaObject() const override { return scriptTable; }

    // Sets luaFile and builds the instance. An instance already built is
    // torn down first (its "OnDestroy" runs). Throws when the module does
    // not return a class table, with the instance left empty.
    void SetLuaFile(const std::string& file);
    // Tears the instance down and empties luaFile; wired buttons stay.
    void ClearLuaFile();
    // With a Lua "Close" method: marks the window closing (once) and hands
    // the close to the script, which finishes it (CloseDirect). Without
    // one: the window base's close.
    void Close() override;
    // Runs one button's callback (the click handlers call it).
    void OnButtonClicked(const ButtonInvoker& invoker);

    // The components on root and below it whose objects are active (the
    // Lua host's finder for leaving a game package).
    static std::vector<engine::Ref<engine::Behaviour>> FindActive(engine::GameObject& root);

    static void DescribeType(engine::ComponentTypeBuilder<LuaBehaviour>& type);

protected:
    void OnAwake() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnClose() override;
    void OnFinalize() override;

    void FixedUpdate() override;
    void LateUpdate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnRenderObject() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerStay(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    void OnTriggerEnter2D(engine::Collider2D& other) override;
    void OnTriggerStay2D(engine::Collider2D& other) override;
    void OnTriggerExit2D(engine::Collider2D& other) override;
    void OnCollisionEnter(engine::Collision& collision) override;
    void OnCollisionStay(engine::Collision& collision) override;
    void OnCollisionExit(engine::Collision& collision) override;
    void OnCollisionEnter2D(engine::Collision2D& collision) override;
    void OnCollisionStay2D(engine::Collision2D& collision) override;
    void OnCollisionExit2D(engine::Collision2D& collision) override;

private:
    void Build();
    void Inject();
    void WireButtons();
    void BindHooks();
    void TearDown();
    void ClearHooks();
    void ReportUnresolved(const std::string& callbackName) const;
};

}  // namespace tideshell
