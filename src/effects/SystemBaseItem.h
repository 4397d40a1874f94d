#pragma once
// One entry of the stacked on-screen notice list (scripts:
// Launch.SystemBaseItem) and its text variant (Launch.SystemTextItem).
//
// An item begins (OnBeigin), moves for Time seconds of scaled time
// (OnMoving as it starts), fading its graphics along colorCurve once Delay
// seconds have passed, and finishes (OnFinish). Each callback gets the
// item's store: the state number, and for OnFinish the item as well. The
// list places items by Index: 0 the newest, 3 the oldest, which finishes;
// -1 is hidden. The text variant shows its store's first string in its child
// "Text", sizes itself to it, and moves and scales to its slot over 0.2 s.
// An item needs Time > 0 and a posCurve with keys; otherwise it logs each
// frame and stands still. Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "basic/VarStore.h"
#include "engine/AnimationCurve.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/ui/Graphic.h"

namespace engine {
class Text;
}

namespace tideshell {

enum class SystemItemState : std::int32_t { Start = 0, Moving = 1, End = 2 };

class SystemBaseItem : public engine::Behaviour {
    ENGINE_COMPONENT(SystemBaseItem, engine::Behaviour)
public:
    using Callback = std::function<void(BasicLib::VarStore::Pointer)>;
    SystemBaseItem() = default;

    Callback OnBeigin;
    Callback OnMoving;
    Callback OnFinish;
    std::vector<engine::Ref<engine::Graphic>> graphicList;
    engine::AnimationCurve posCurve;
    engine::AnimationCurve colorCurve;
    SystemItemState state = SystemItemState::Start;
    engine::Vector3 StartPosition;
    engine::Vector3 vTempPosition;
    float Process = 0;
    bool AutoRest = true;
    float Height = 100;
    float Time = 2;
    bool useAphla = true;
    float Delay = 0.5f;
    float mStartTime = 0;
    std::string Content;
    int index = -1;
    BasicLib::VarStore::Pointer varStore;

    int Index() const { return index; }
    // A new value runs OnIndexChange.
    void SetIndex(int value);

    virtual void OnIndexChange();
    // With AutoRest, Start and Rest first; then Beigin.
    virtual void Init(const BasicLib::VarStore::Pointer& store);
    virtual int GetSystemType() const { return 0; }
    virtual void Beigin();
    virtual void Finish();
    virtual void Move();
    virtual void Rest();
    // Positions zero; graphicList = the item's own graphics followed by
    // those of the item and its descendants.
    void Start() override;
    // Every graphic of graphicList takes this alpha.
    void SetAlpha(float alpha);

    static void DescribeType(engine::ComponentTypeBuilder<SystemBaseItem>& type);

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    // The store cleared and filled with the state number.
    BasicLib::VarStore::Pointer StateStore();
    // Local position back to StartPosition.
    void RestorePosition();
};

class SystemTextItem : public SystemBaseItem {
    ENGINE_COMPONENT(SystemTextItem, SystemBaseItem)
public:
    static constexpr float HorizontalSpace = 60;
    static constexpr float kHeight = 48;
    static constexpr float kSlotSeconds = 0.2f;
    SystemTextItem() = default;

    void OnIndexChange() override;
    void Init(const BasicLib::VarStore::Pointer& store) override;
    int GetSystemType() const override { return 1; }
    void Finish() override;
    void Rest() override;

private:
    engine::Ref<engine::Text> Label() const;
};

}  // namespace tideshell
