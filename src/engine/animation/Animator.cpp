/*
 * Tracks which of the designer's states is current and how many seconds of it have played, and
 * keeps a table of typed parameter values for scripts. Play sets the state index and the time
 * together, Update moves the time on, and GetCurrentAnimatorStateInfo turns it into a part of the
 * clip's length. Parameter reads and writes go through Find, which fills the table on first use
 * and checks the type. The two halves do not touch: no parameter changes the state.
 */
#include "engine/animation/Animator.h"

#include <algorithm>
#include <utility>

#include "engine/Log.h"
#include "engine/Time.h"

namespace engine {
namespace {

using Type = AnimatorControllerParameterType;

const char* TypeName(Type type) {
    switch (type) {
        case Type::Float: return "Float";
        case Type::Int: return "Int";
        case Type::Bool: return "Bool";
        case Type::Trigger: return "Trigger";
    }
    return "?";
}

// Decides who may run past the end. A state without a clip counts as not looping, so its time is
// held at 0.
bool Loops(const AnimationClipPtr& clip) {
    return clip && (clip->wrapMode() == WrapMode::Loop || clip->wrapMode() == WrapMode::PingPong);
}

}  // namespace

void AnimatorControllerParameter::DescribeRecord(RecordBuilder<AnimatorControllerParameter>& record) {
    record.Field("name", &AnimatorControllerParameter::name)
        .Field("type", &AnimatorControllerParameter::type)
        .Field("defaultFloat", &AnimatorControllerParameter::defaultFloat)
        .Field("defaultInt", &AnimatorControllerParameter::defaultInt)
        .Field("defaultBool", &AnimatorControllerParameter::defaultBool);
}

void AnimatorState::DescribeRecord(RecordBuilder<AnimatorState>& record) {
    record.Field("name", &AnimatorState::name).Field("motion", &AnimatorState::motion).Field("speed", &AnimatorState::speed);
}

void Animator::DescribeType(ComponentTypeBuilder<Animator>& type) {
    type.Field("states", &Animator::states).Field("parameters", &Animator::parameters).Field("speed", &Animator::speed);
}

// Copies the designer's parameters into values_ once, at the first parameter call. Later edits to
// parameters are not picked up, so the list has to be complete by then. It is const because the
// getters need it too, hence the mutable members.
void Animator::BuildValues() const {
    if (valuesBuilt_) return;
    valuesBuilt_ = true;
    // emplace keeps the entry already there, so the first of two parameters with the same name
    // wins. A trigger lives in b and so starts from defaultBool.
    for (const auto& p : parameters) values_.emplace(p.name, Value{p.type, p.defaultFloat, p.defaultInt, p.defaultBool});
}

// operation is only used to name the caller in the warning. The type must match exactly, with no
// conversion: SetFloat on an Int parameter warns and changes nothing.
const Animator::Value* Animator::Find(const std::string& name, std::initializer_list<Type> types,
                                      const char* operation) const {
    BuildValues();
    auto found = values_.find(name);
    if (found == values_.end()) {
        Log::Warning(std::string("Animator.") + operation + ": parameter '" + name + "' does not exist");
        return nullptr;
    }
    if (std::find(types.begin(), types.end(), found->second.type) == types.end()) {
        Log::Warning(std::string("Animator.") + operation + ": parameter '" + name + "' is a " +
                     TypeName(found->second.type));
        return nullptr;
    }
    return &found->second;
}

Animator::Value* Animator::Find(const std::string& name, std::initializer_list<Type> types, const char* operation) {
    // as_const selects the const overload; without it this function would call itself forever.
    // Casting the const away is valid because this object is not const here.
    return const_cast<Value*>(std::as_const(*this).Find(name, types, operation));
}

void Animator::SetFloat(const std::string& name, float value) {
    if (Value* v = Find(name, {Type::Float}, "SetFloat")) v->f = value;
}
float Animator::GetFloat(const std::string& name) const {
    const Value* v = Find(name, {Type::Float}, "GetFloat");
    return v ? v->f : 0.0f;
}
void Animator::SetInteger(const std::string& name, int value) {
    if (Value* v = Find(name, {Type::Int}, "SetInteger")) v->i = value;
}
int Animator::GetInteger(const std::string& name) const {
    const Value* v = Find(name, {Type::Int}, "GetInteger");
    return v ? v->i : 0;
}
void Animator::SetBool(const std::string& name, bool value) {
    if (Value* v = Find(name, {Type::Bool}, "SetBool")) v->b = value;
}
bool Animator::GetBool(const std::string& name) const {
    const Value* v = Find(name, {Type::Bool, Type::Trigger}, "GetBool");
    return v && v->b;
}
void Animator::SetTrigger(const std::string& name) {
    if (Value* v = Find(name, {Type::Trigger}, "SetTrigger")) v->b = true;
}
void Animator::ResetTrigger(const std::string& name) {
    if (Value* v = Find(name, {Type::Trigger}, "ResetTrigger")) v->b = false;
}
// Asks without a warning, unlike Find, so scripts can test for a parameter first. The table must
// be built before it is searched.
bool Animator::HasParameter(const std::string& name) const {
    BuildValues();
    return values_.contains(name);
}

bool Animator::HasState(const std::string& name) const {
    return std::any_of(states.begin(), states.end(), [&](const AnimatorState& s) { return s.name == name; });
}

void Animator::Play(const std::string& stateName, float normalizedTime) {
    auto found = std::find_if(states.begin(), states.end(), [&](const AnimatorState& s) { return s.name == stateName; });
    if (found == states.end()) {
        Log::Warning("Animator.Play: state '" + stateName + "' could not be found");
        return;
    }
    // Stored as an index into the public states list, which is why later readers check it against
    // the list's current size.
    current_ = static_cast<int>(found - states.begin());
    const float length = found->motion ? found->motion->length() : 0.0f;
    // Turns a part of the clip into seconds: 0.25 of a 2 second clip starts at 0.5. Negative
    // values start at 0, and without a clip the time is 0.
    time_ = std::max(0.0f, normalizedTime) * length;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo() const {
    if (current_ < 0 || current_ >= static_cast<int>(states.size())) return {};
    const AnimatorState& state = states[static_cast<std::size_t>(current_)];
    AnimatorStateInfo info{state.name, state.motion ? state.motion->length() : 0.0f, 0, state.speed, Loops(state.motion)};
    // A state without length has played at once.
    info.normalizedTime = info.length > 0 ? time_ / info.length : 1.0f;
    // With 3 seconds played of a 2 second clip, a loop reports 1.5 and any other clip 1. The cap
    // also covers a Play beyond the end that Update has not yet held back.
    if (!info.loop) info.normalizedTime = std::min(info.normalizedTime, 1.0f);
    return info;
}

void Animator::Start() {
    // A state chosen by Play before Start is kept; the first state is only the fallback.
    if (current_ < 0 && !states.empty()) Play(states.front().name);
}

void Animator::Update() {
    if (current_ < 0 || current_ >= static_cast<int>(states.size())) return;
    const AnimatorState& state = states[static_cast<std::size_t>(current_)];
    // The two speeds multiply: a 0.1 second frame at speed 2 and state speed 0.5 adds 0.1. With a
    // negative product the time runs back and stops at 0, for loops as well.
    time_ = std::max(0.0f, time_ + Time::deltaTime() * speed * state.speed);
    const float length = state.motion ? state.motion->length() : 0.0f;
    // Loops are left to grow past the length, since normalizedTime counts their rounds from it.
    if (!Loops(state.motion)) time_ = std::min(time_, length);
}

}  // namespace engine
