#pragma once
// SceneModel (scripts: GameLogic.Lua.SceneModel): shows one animated 3D
// model (a character in the lobby or a dialog) under its own object. The
// scripts load the model's template themselves and hand it over with
// LoadResComplete together with a store holding, at its read cursor, the id
// the template was loaded for and the model's configuration (a
// SceneModelInfo). A load for another id than the current one builds
// nothing (and clears a leftover model while no load for the current id has
// completed). The model takes its scale ("x,y,z" in hundredths) and rotation
// ("x,y,z" in degrees) from the configuration; a text without three numbers
// is refused with an error log and leaves the model's own value. Reading the
// store leaves its cursor where it was, so the caller may read it again.
//
// Animation: PlayAnim plays a named state of the model's SimpleAnimation
// (the model must also carry a SimpleAnimationProxy) and, once the state has
// run its length, "Default" the same way, over and over. Random talk picks
// one of the configuration's actions uniformly (engine::Random, seedable)
// when a model arrives and, when the configuration gives a positive actions
// interval, again every that many seconds. Talk sounds: a random one of the
// configuration's names is drawn when sounds may play (m_LastTalkMusic);
// playing it is left to the audio side. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "basic/VarStore.h"
#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/animation/SimpleAnimation.h"
#include "engine/bundle/Asset.h"
#include "luabind/Luabind.h"
#include "tasks/Timer.h"
#include "ui/UIModelDrag.h"

namespace tideshell {

// A model's configuration, supplied by the scripts (a Lua table with these
// methods) or by C++.
class SceneModelInfo {
public:
    virtual ~SceneModelInfo() = default;
    virtual std::int32_t GetId() = 0;
    virtual std::string GetName() = 0;
    virtual std::string GetPath() = 0;
    // "x,y,z" in degrees.
    virtual std::string GetRotation() = 0;
    // "x,y,z" in hundredths.
    virtual std::string GetScale() = 0;
    // Comma-separated sound names, or "0" for none.
    virtual std::string GetTalkMusic() = 0;
    virtual std::string GetEnterAction() = 0;
    // Seconds between random talk animations; 0 or less: none.
    virtual std::int32_t GetActionsCD() = 0;
    // Comma-separated state names.
    virtual std::string GetActions() = 0;
    virtual std::string GetDefault() = 0;
    virtual bool GetLoopState() = 0;
};

// A script table answering SceneModelInfo's methods (called as methods;
// nil texts read as empty, a Lua error is thrown as luabind::LuaError).
std::shared_ptr<SceneModelInfo> SceneModelInfoFromTable(luabind::Table table);

class SceneModel : public engine::Behaviour {
    ENGINE_COMPONENT(SceneModel, engine::Behaviour)
public:
    static constexpr const char* kDefaultState = "Default";

    std::shared_ptr<SceneModelInfo> m_Cfg;
    bool m_IsRandomPlayAnim = true;
    // Id of the running wait that returns to "Default"; 0: none.
    int _curCoroutine = 0;
    engine::Ref<engine::SimpleAnimation> m_Animation;
    engine::Ref<engine::SimpleAnimationProxy> m_AnimationProxy;
    bool m_IsRandomPlaySound = true;
    engine::Ref<engine::Transform> m_Model;
    // Unset when the configuration names no sounds.
    std::optional<std::vector<std::string>> m_TalkMusics;
    std::vector<std::string> m_TalkAnim;
    bool m_IsPause = false;
    std::string m_Action;
    bool m_Mute = false;
    bool m_DataSetted = false;
    engine::Ref<UIModelDrag> m_Drag;
    bool m_IsEnabelDrag = false;
    std::int32_t m_Id = 0;
    std::string m_strFileName;
    // The talk sound drawn last; empty before any.
    std::string m_LastTalkMusic;

    bool RandomPlayAnim() const { return m_IsRandomPlayAnim; }
    void SetRandomPlayAnim(bool value) { m_IsRandomPlayAnim = value; }
    bool IsLoop() const { return isLoop_; }
    void SetIsLoop(bool value) { isLoop_ = value; }
    bool RandomPlaySound() const { return m_IsRandomPlaySound; }
    void SetRandomPlaySound(bool value) { m_IsRandomPlaySound = value; }
    bool Mute() const { return m_Mute; }
    void SetMute(bool value) { m_Mute = value; }
    // Also hands the drag its enabled flag and, when a model exists, the model.
    void SetDrag(engine::Ref<UIModelDrag> drag);
    void SetEnableDrag(bool value);
    // True stops random animations; false removes the current model.
    void SetPause(bool value);
    // A new id logs it ("模型ID:" at error level) and drops the model and
    // what was loaded for the old one; the current id again draws a talk
    // sound.
    void SetId(std::int32_t value);

    void LoadResComplete(const engine::Ref<engine::PrefabAsset>& oAsset, const std::string& strFileName,
                         const BasicLib::VarStore::Pointer& varStore);
    void Play(std::int32_t id, const std::string& action);
    // Plays one state; false (and nothing changes) when paused, without the
    // animation or its proxy, or when the model has no such state.
    bool PlayAnim(const std::string& stateName);
    void StartRandomAnim(bool playNow);
    void StopRandomAnim();
    // Stops every state of the model's animation.
    void Stop();
    // Stops the animation, destroys the model's object, clears the drag's target.
    void ClearModelComponent();
    void OnAnimTimerHandler(const BasicLib::VarStore::Pointer& varStore);

    // "x,y,z": the first three comma-separated numbers (spaces around them
    // allowed, '.' as the decimal point); nothing when there are fewer or one
    // is not a finite number.
    static std::optional<engine::Vector3> ParseTriple(std::string_view text);

protected:
    void OnDestroy() override;

private:
    engine::Routine ReturnToDefault(float seconds);
    void StartRandomSound();
    void DestroyModelObject();
    // The configuration at index of the store (a C++ SceneModelInfo or a
    // script table), or empty.
    static std::shared_ptr<SceneModelInfo> InfoAt(const BasicLib::VarStore& store, std::int32_t index);

    bool isLoop_ = false;
    Timer animTimer_;
};

}  // namespace tideshell

template <>
struct luabind::TableBinding<tideshell::SceneModelInfo> {
    static std::shared_ptr<tideshell::SceneModelInfo> Bind(Table table) {
        return tideshell::SceneModelInfoFromTable(std::move(table));
    }
};
