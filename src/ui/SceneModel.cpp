/*
 * Builds a model from a template the scripts have loaded and keeps its animation going. SetId
 * names the wanted model, and LoadResComplete checks each finished load against that id before it
 * instantiates anything and reads the configuration. Animation then runs on two independent
 * clocks: a routine that returns to the default state when the current one has run out, and a
 * timer that picks random actions. Play may come before the model does, since the action is
 * remembered and played on arrival.
 */
#include "ui/SceneModel.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "basic/BasicExports.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Template.h"

namespace tideshell {
namespace {

using BasicLib::VarStore;
using engine::Vector3;

// Forwards each getter to the Lua method of the same name and caches nothing. Every call therefore
// runs script code, which may itself call back into the SceneModel.
class ScriptSceneModelInfo final : public SceneModelInfo {
public:
    explicit ScriptSceneModelInfo(luabind::Table table) : table_(std::move(table)) {}
    std::int32_t GetId() override { return table_.CallMethod<std::int32_t>("GetId"); }
    std::string GetName() override { return Text("GetName"); }
    std::string GetPath() override { return Text("GetPath"); }
    std::string GetRotation() override { return Text("GetRotation"); }
    std::string GetScale() override { return Text("GetScale"); }
    std::string GetTalkMusic() override { return Text("GetTalkMusic"); }
    std::string GetEnterAction() override { return Text("GetEnterAction"); }
    std::int32_t GetActionsCD() override { return table_.CallMethod<std::int32_t>("GetActionsCD"); }
    std::string GetActions() override { return Text("GetActions"); }
    std::string GetDefault() override { return Text("GetDefault"); }
    bool GetLoopState() override { return table_.CallMethod<bool>("GetLoopState"); }

private:
    std::string Text(const char* method) const {
        return table_.CallMethod<std::optional<std::string>>(method).value_or(std::string());
    }
    luabind::Table table_;
};

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The comma-separated parts of text, trimmed; empty parts kept.
std::vector<std::string_view> Split(std::string_view text) {
    std::vector<std::string_view> parts;
    // There is always at least one part: an empty text gives one empty part, and "a,,b" gives
    // three. The parts are views into text, so they must not outlive it.
    while (true) {
        const std::size_t comma = text.find(',');
        parts.push_back(Trim(text.substr(0, comma)));
        if (comma == std::string_view::npos) return parts;
        text.remove_prefix(comma + 1);
    }
}

// Returns copies, so the result stays valid after a temporary argument is gone.
std::vector<std::string> SplitNonEmpty(const std::string& text) {
    std::vector<std::string> names;
    for (std::string_view part : Split(text))
        if (!part.empty()) names.emplace_back(part);
    return names;
}

// Sets the model's scale or rotation from its configuration text, or logs
// why the text is refused.
template <class Apply>
void ApplyTriple(const std::string& text, const char* what, Apply apply) {
    if (auto value = SceneModel::ParseTriple(text)) {
        apply(*value);
        return;
    }
    engine::Log::Error(std::string("SceneModel: the ") + what + " \"" + text +
                       "\" is not three comma-separated numbers x,y,z");
}

}  // namespace

std::optional<Vector3> SceneModel::ParseTriple(std::string_view text) {
    const auto parts = Split(text);
    if (parts.size() < 3) return std::nullopt;
    float values[3] = {0, 0, 0};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string_view part = parts[i];
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), values[i]);
        // The whole part must be consumed, so "1.5x" is refused. from_chars also accepts "inf" and
        // "nan", which the finite test keeps out of the transform. Parts after the third are
        // ignored.
        if (part.empty() || error != std::errc() || end != part.data() + part.size() || !std::isfinite(values[i]))
            return std::nullopt;
    }
    return Vector3(values[0], values[1], values[2]);
}

std::shared_ptr<SceneModelInfo> SceneModelInfoFromTable(luabind::Table table) {
    return std::make_shared<ScriptSceneModelInfo>(std::move(table));
}

std::shared_ptr<SceneModelInfo> SceneModel::InfoAt(const VarStore& store, std::int32_t index) {
    const BasicLib::VarObject object = store.GetObject(index);
    const auto* other = std::get_if<BasicLib::OtherObject>(&object);
    if (!other) return nullptr;
    // A C++ configuration is used directly; a Lua table gets a new wrapper on each call, and other
    // kinds of value give none.
    if (auto info = other->As<SceneModelInfo>()) return std::const_pointer_cast<SceneModelInfo>(info);
    if (auto script = BasicLib::ScriptValueOf(*other); script && script->Type() == LUA_TTABLE)
        return SceneModelInfoFromTable(luabind::Table(*script));
    return nullptr;
}

void SceneModel::SetDrag(engine::Ref<UIModelDrag> drag) {
    m_Drag = std::move(drag);
    if (!m_Drag) return;
    // The flag and the model may have been set before the drag existed, so both are handed over
    // here.
    m_Drag->SetEnableDrag(m_IsEnabelDrag);
    if (m_Model) m_Drag->SetTarget(m_Model);
}

void SceneModel::SetEnableDrag(bool value) {
    m_IsEnabelDrag = value;
    if (m_Drag) m_Drag->SetEnableDrag(value);
}

void SceneModel::SetPause(bool value) {
    m_IsPause = value;
    // Pausing keeps the model but stops the timer. Resuming removes the model, so a new
    // LoadResComplete is needed to show one.
    if (value) StopRandomAnim();
    else ClearModelComponent();
}

void SceneModel::SetId(std::int32_t value) {
    if (value == m_Id) {
        StartRandomSound();
        return;
    }
    engine::Log::Error("模型ID:" + std::to_string(value));
    // Marks the load for the new id as pending, which LoadResComplete uses to decide what a late
    // answer may clear.
    m_DataSetted = false;
    m_TalkMusics.reset();
    m_Action.clear();
    ClearModelComponent();
    StopRandomAnim();
    m_Id = value;
}

void SceneModel::StartRandomSound() {
    if (m_IsPause || m_Mute || !m_IsRandomPlaySound || !m_TalkMusics || m_TalkMusics->empty()) return;
    const auto count = static_cast<std::int32_t>(m_TalkMusics->size());
    m_LastTalkMusic = (*m_TalkMusics)[static_cast<std::size_t>(engine::Random::Range(0, count))];
}

void SceneModel::DestroyModelObject() {
    if (m_Model) engine::Destroy(m_Model->gameObject());
    m_Model = nullptr;
}

// The order matters: the id is checked before the current model is touched, and the old model goes
// before the new one is built. While paused, a load for the current id is recorded as completed
// but builds nothing.
void SceneModel::LoadResComplete(const engine::Ref<engine::PrefabAsset>& oAsset, const std::string& strFileName,
                                 const VarStore::Pointer& varStore) {
    if (!varStore) return;
    // Read at the cursor without moving it: the caller may read the store again.
    const std::int32_t at = varStore->Position;
    const std::int32_t id = varStore->GetInt(at);
    // With id 7 wanted, an answer for 5 builds nothing. If 7 has already completed, its model
    // stays; if it is still pending, a leftover model is removed.
    if (id != m_Id) {
        // A late answer for an old id: no leftover model while the current one is pending.
        if (!m_DataSetted) DestroyModelObject();
        return;
    }
    DestroyModelObject();
    m_DataSetted = true;
    m_strFileName = strFileName;
    if (!oAsset || m_IsPause) return;
    auto instance = engine::Instantiate(oAsset->original(), transform());
    if (!instance) return;
    m_Model = instance->transform();
    m_Animation = instance->GetComponentInChildren<engine::SimpleAnimation>(true);
    m_AnimationProxy = instance->GetComponentInChildren<engine::SimpleAnimationProxy>(true);

    // The configuration sits right after the id: with the cursor at 3, the id is read at 3 and the
    // configuration at 4.
    m_Cfg = InfoAt(*varStore, at + 1);
    if (m_Cfg) {
        // "150,150,150" gives a scale of 1.5 on each axis.
        ApplyTriple(m_Cfg->GetScale(), "scale", [&](Vector3 scale) { m_Model->SetLocalScale(scale * 0.01f); });
        ApplyTriple(m_Cfg->GetRotation(), "rotation", [&](Vector3 angles) { m_Model->SetLocalEulerAngles(angles); });
        const std::string music = m_Cfg->GetTalkMusic();
        auto sounds = SplitNonEmpty(music);
        if (music == "0" || sounds.empty()) m_TalkMusics.reset();
        else m_TalkMusics = std::move(sounds);
        m_TalkAnim = SplitNonEmpty(m_Cfg->GetActions());
        if (!m_TalkAnim.empty()) StartRandomAnim(true);
    }
    // An action requested before the model arrived takes precedence over a random one. While id
    // still equals m_Id, SetId only draws a talk sound and leaves m_Action, passed here by
    // reference, uncleared.
    if (!m_Action.empty()) Play(id, m_Action);
    else StartRandomAnim(true);
    if (!m_Model) return;  // a script hook of the above may have removed it
    m_Model->SetLocalPosition(Vector3::zero());
    if (m_Drag) m_Drag->SetTarget(m_Model);
}

void SceneModel::Play(std::int32_t id, const std::string& action) {
    // Must come before m_Action is assigned, because a new id clears it. PlayAnim then fails for
    // lack of a model, and the stored action waits for LoadResComplete.
    SetId(id);
    m_Action = action;
    PlayAnim(action);
    // Restarts the interval without playing, so the next random action does not cut in early on
    // the requested one.
    StartRandomAnim(false);
}

bool SceneModel::PlayAnim(const std::string& stateName) {
    if (m_IsPause || !m_Animation || !m_AnimationProxy) return false;
    auto state = m_Animation->GetState(stateName);
    if (!state) return false;
    // The wait for the previous state is cancelled, or it would switch to the default state in the
    // middle of this one. A state 2 seconds long gets a new wait of 2 seconds.
    if (_curCoroutine != 0) StopRoutine(std::exchange(_curCoroutine, 0));
    _curCoroutine = StartRoutine(ReturnToDefault(state->length()));
    m_Animation->Stop();
    m_Animation->Play(stateName);
    return true;
}

engine::Routine SceneModel::ReturnToDefault(float seconds) {
    co_await engine::WaitForSeconds{seconds};
    // Cleared first, because PlayAnim would otherwise stop the very routine that is calling it.
    // PlayAnim then starts the next wait, which repeats the default state until a call fails, for
    // instance because the model was removed.
    _curCoroutine = 0;
    PlayAnim(kDefaultState);
}

void SceneModel::StartRandomAnim(bool playNow) {
    if (m_IsPause) return;
    // Stopping first leaves at most one interval running. Each tick comes back through here, so
    // the interval is read from the configuration again every time.
    StopRandomAnim();
    if (!m_IsRandomPlayAnim || m_TalkAnim.empty()) return;
    if (m_Cfg) {
        const std::int32_t interval = m_Cfg->GetActionsCD();
        if (interval > 0)
            animTimer_.Start(static_cast<float>(interval), [this](float) { OnAnimTimerHandler(nullptr); });
    }
    if (playNow) {
        const auto count = static_cast<std::int32_t>(m_TalkAnim.size());
        PlayAnim(m_TalkAnim[static_cast<std::size_t>(engine::Random::Range(0, count))]);
    }
}

void SceneModel::StopRandomAnim() { animTimer_.Stop(); }

void SceneModel::OnAnimTimerHandler(const VarStore::Pointer&) { StartRandomAnim(true); }

void SceneModel::Stop() {
    if (m_Animation) m_Animation->Stop();
}

void SceneModel::ClearModelComponent() {
    // Stop needs m_Animation, so it runs before the references are dropped. With them gone, a wait
    // still pending ends in a PlayAnim that returns false.
    Stop();
    DestroyModelObject();
    m_Animation = nullptr;
    m_AnimationProxy = nullptr;
    if (m_Drag) m_Drag->SetTarget(nullptr);
}

void SceneModel::OnDestroy() {
    m_Action.clear();
    // The timer's callback captures this, so it is stopped before the component goes away.
    StopRandomAnim();
    Stop();
    DestroyModelObject();
    m_strFileName.clear();
}

}  // namespace tideshell
