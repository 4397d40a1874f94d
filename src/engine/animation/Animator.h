#pragma once
// Animator: a state machine stand-in for scene objects. The designer lists
// its states (each playing a clip at a speed) and its typed parameters; the
// first state plays from the first frame. Play switches to a state by name;
// every frame the current state's time advances by scaled time x speed x
// the state's speed. Past the clip's end a looping or ping-pong clip goes
// on (normalizedTime counts the loops), any other holds at 1. There are no
// transitions: parameters, triggers included, keep what scripts set until
// they set them again (ResetTrigger clears a trigger). A parameter that does
// not exist, or is of another type, is refused with a warning and reads 0 /
// false. Main thread only.
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/animation/AnimationClip.h"

namespace engine {

enum class AnimatorControllerParameterType { Float = 1, Int = 3, Bool = 4, Trigger = 9 };

struct AnimatorControllerParameter {
    std::string name;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
    static void DescribeRecord(RecordBuilder<AnimatorControllerParameter>& record);
};

struct AnimatorState {
    std::string name;
    AnimationClipPtr motion;
    float speed = 1;
    static void DescribeRecord(RecordBuilder<AnimatorState>& record);
};

// Where the current state is; empty name when none plays.
struct AnimatorStateInfo {
    std::string name;
    // Seconds of the state's clip (0 without a clip).
    float length = 0;
    // Played part of the clip: 0 at its start, 1 at its end, more for loops.
    float normalizedTime = 0;
    float speed = 1;
    bool loop = false;
    bool IsName(const std::string& stateName) const { return !name.empty() && name == stateName; }
};

class Animator final : public Behaviour {
    ENGINE_COMPONENT(Animator, Behaviour)
public:
    Animator() = default;

    std::vector<AnimatorState> states;
    std::vector<AnimatorControllerParameter> parameters;
    float speed = 1;

    void SetFloat(const std::string& name, float value);
    float GetFloat(const std::string& name) const;
    void SetInteger(const std::string& name, int value);
    int GetInteger(const std::string& name) const;
    void SetBool(const std::string& name, bool value);
    // Also reads a trigger (set or not).
    bool GetBool(const std::string& name) const;
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool HasParameter(const std::string& name) const;

    bool HasState(const std::string& name) const;
    // Starts the state at normalizedTime; an unknown name is refused with a
    // warning and the current state plays on.
    void Play(const std::string& stateName, float normalizedTime = 0);
    AnimatorStateInfo GetCurrentAnimatorStateInfo() const;

    static void DescribeType(ComponentTypeBuilder<Animator>& type);

protected:
    void Start() override;
    void Update() override;

private:
    struct Value {
        AnimatorControllerParameterType type;
        float f = 0;
        int i = 0;
        bool b = false;
    };
    // The parameter's value when it exists with one of the types; null (and
    // a warning) otherwise.
    Value* Find(const std::string& name, std::initializer_list<AnimatorControllerParameterType> types,
                const char* operation);
    const Value* Find(const std::string& name, std::initializer_list<AnimatorControllerParameterType> types,
                      const char* operation) const;
    void BuildValues() const;

    mutable std::map<std::string, Value, std::less<>> values_;
    mutable bool valuesBuilt_ = false;
    int current_ = -1;
    float time_ = 0;
};

}  // namespace engine
