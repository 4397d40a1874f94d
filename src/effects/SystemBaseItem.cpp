/*
 * Runs a notice through its states and reports the changes through callbacks. Init goes on to
 * Beigin, which calls Move; Update then fades the graphics until the time is up and calls Finish,
 * which makes them transparent. The callbacks share one varStore that is cleared and refilled for
 * each call, so a receiver has to read it before the next one. Awake creates that store and must
 * have run before Init. SystemTextItem overrides some of these steps to keep its label in line.
 */
#include "effects/SystemBaseItem.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/RectTransform.h"
#include "engine/Time.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Text.h"

namespace tideshell {

using BasicLib::VarStore;
using engine::Vector3;

void SystemBaseItem::DescribeType(engine::ComponentTypeBuilder<SystemBaseItem>& type) {
    type.Field("graphicList", &SystemBaseItem::graphicList)
        .Field("posCurve", &SystemBaseItem::posCurve)
        .Field("colorCurve", &SystemBaseItem::colorCurve)
        .Field("AutoRest", &SystemBaseItem::AutoRest)
        .Field("Height", &SystemBaseItem::Height)
        .Field("Time", &SystemBaseItem::Time)
        .Field("useAphla", &SystemBaseItem::useAphla)
        .Field("Delay", &SystemBaseItem::Delay);
}

void SystemBaseItem::Awake() { varStore = VarStore::CreateVarStore(); }

void SystemBaseItem::Start() {
    StartPosition = Vector3{};
    vTempPosition = Vector3{};
    // Assigned, not appended, because Init may run Start again. The item's own graphics can end up
    // listed twice, which does no harm as SetAlpha writes an absolute value.
    graphicList = GetComponents<engine::Graphic>();
    for (const auto& graphic : owner().GetComponentsInChildren<engine::Graphic>()) graphicList.push_back(graphic);
}

void SystemBaseItem::SetAlpha(float alpha) {
    for (const auto& graphic : graphicList) {
        if (!graphic) continue;
        engine::Color color = graphic->color();
        color.a = alpha;
        graphic->SetColor(color);
    }
}

void SystemBaseItem::RestorePosition() { transform()->SetLocalPosition(StartPosition); }

VarStore::Pointer SystemBaseItem::StateStore() {
    varStore->Clear();
    varStore->AddInt(static_cast<std::int32_t>(state));
    return varStore;
}

void SystemBaseItem::SetIndex(int value) {
    if (value == index) return;
    index = value;
    OnIndexChange();
}

void SystemBaseItem::OnIndexChange() {
    if (index == 3) {
        state = SystemItemState::End;
        Finish();
    } else if (index == 0) {
        SetAlpha(1);
    } else if (index == -1) {
        SetAlpha(0);
        transform()->SetLocalPosition(Vector3{});
    }
}

void SystemBaseItem::Init(const VarStore::Pointer&) {
    if (AutoRest) {
        Start();
        Rest();
    }
    Beigin();
}

void SystemBaseItem::Beigin() {
    state = SystemItemState::Start;
    if (OnBeigin) OnBeigin(StateStore());
    Move();
}

void SystemBaseItem::Move() {
    mStartTime = engine::Time::time();
    state = SystemItemState::Moving;
    if (OnMoving) OnMoving(StateStore());
}

void SystemBaseItem::Finish() {
    // Written directly, not through SetIndex, so OnIndexChange is not entered again. The next
    // SetIndex(0) then counts as a change and makes the item visible.
    index = -1;
    state = SystemItemState::End;
    SetAlpha(0);
    RestorePosition();
    if (!OnFinish) return;
    const auto store = StateStore();
    store->AddUObject(BasicLib::EngineObject(this));
    OnFinish(store);
}

void SystemBaseItem::Rest() {
    // Under AutoRest, Init calls this before Beigin, so callbacks assigned before Init do not
    // survive it.
    OnBeigin = nullptr;
    OnMoving = nullptr;
    OnFinish = nullptr;
    mStartTime = engine::Time::time();
    varStore->Clear();
    RestorePosition();
    Process = 0;
    SetAlpha(1);
}

void SystemBaseItem::Update() {
    if (Time <= 0) {
        engine::Log::Error("Time<=0");
        return;
    }
    if (posCurve.length() == 0) {
        engine::Log::Error("posCurve Animation is Null ");
        return;
    }
    if (state != SystemItemState::Moving) return;
    const float elapsed = engine::Time::time() - mStartTime;
    if (elapsed >= Time) {
        Finish();
        return;
    }
    // Since elapsed is below Time here, elapsed > Delay also means Time > Delay, so the divisor is
    // positive. With Time 2 and Delay 0.5, an elapsed 1.25 samples the curve at 0.75 / 1.5 = 0.5.
    if (useAphla && colorCurve.length() > 0 && elapsed > Delay)
        SetAlpha(1.0f - colorCurve.Evaluate((elapsed - Delay) / (Time - Delay)));
}

void SystemBaseItem::OnDestroy() {
    if (varStore) {
        varStore->Destroy();
        varStore.reset();
    }
    OnBeigin = nullptr;
    OnMoving = nullptr;
    OnFinish = nullptr;
}

engine::Ref<engine::Text> SystemTextItem::Label() const {
    const auto child = transform()->Find("Text");
    return child ? child->owner().GetComponent<engine::Text>() : engine::Ref<engine::Text>();
}

void SystemTextItem::Init(const VarStore::Pointer& store) {
    if (AutoRest) {
        Start();
        Rest();
    }
    // The text is set after Rest, which blanks the label. A preferred width of 200 makes the item
    // 200 + 2 * 60 = 320 wide. Without a store the item still begins.
    if (store) {
        Content = store->GetString(0);
        if (const auto label = Label()) {
            label->SetText(Content);
            if (const auto rect = transform().As<engine::RectTransform>())
                rect->SetSizeDelta({label->preferredWidth() + 2 * HorizontalSpace, kHeight});
        }
    }
    Beigin();
}

void SystemTextItem::OnIndexChange() {
    // Saved before the base call, which for index 3 runs Finish and leaves index at -1. With the
    // saved 3 the tweens still head for y 145 and scale 0.8.
    const int slot = index;
    SystemBaseItem::OnIndexChange();
    struct Place {
        int slot;
        float y;
        float scale;
    };
    static constexpr Place kPlaces[] = {{0, 0, 1.2f}, {1, 54, 1}, {2, 102, 0.9f}, {3, 145, 0.8f}, {-1, 0, 0}};
    for (const Place& place : kPlaces) {
        if (place.slot != slot) continue;
        engine::Tweens::DOMove(transform(), Vector3{0, place.y, 0}, kSlotSeconds);
        engine::Tweens::DOScale(transform(), place.scale, kSlotSeconds);
        return;
    }
    // Reached only for an index outside -1 to 3, which snaps to the origin without a tween.
    transform()->SetLocalPosition(Vector3{});
}

void SystemTextItem::Finish() {
    // Blanked before the base step, because OnFinish runs inside it and could already give the
    // item new text.
    if (const auto label = Label()) label->SetText("");
    SystemBaseItem::Finish();
}

void SystemTextItem::Rest() {
    if (const auto label = Label()) label->SetText("");
    SystemBaseItem::Rest();
}

}  // namespace tideshell
