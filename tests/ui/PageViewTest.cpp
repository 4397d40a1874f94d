/*
 * Checks a horizontally paged scroll view: where its pages lie, how a drag settles on one, and how
 * the change is reported to Lua. Positions are normalized, 0 for the first page and 1 for the
 * last. The view computes them when the component is added, and a finished drag or a call to
 * ScrollPageTo then picks a target that later frames glide towards.
 */
#include "ui/PageView.h"

#include <cmath>

#include "UiTestFixture.h"
#include "engine/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "luabind/Luabind.h"
#include "shell/ShellExports.h"

namespace tideshell {

// A window whose Lua instance is set by the test.
class PagedLuaComponent final : public UIWnd {
    ENGINE_COMPONENT(PagedLuaComponent, UIWnd)
public:
    PagedLuaComponent() = default;
    luabind::Table instance;
    // Hands out the table set by the test, so the page view can notify a Lua object without a
    // script package or a real window.
    luabind::Table LuaObject() const override { return instance; }
};

namespace {

using engine::GameObject;
using engine::Ref;

class PageViewTest : public testing_ui::UiTest {
protected:
    // A view 1000 wide over content `width` wide with `pages` children.
    Ref<PageView> Make(float width, int pages) {
        auto view = GameObject::CreateUI("pages");
        view->transform().As<engine::RectTransform>()->SetSizeDelta({1000, 400});
        auto content = GameObject::CreateUI("content", view->transform());
        auto contentRect = content->transform().As<engine::RectTransform>();
        contentRect->SetSizeDelta({width, 400});
        // With the pivot on the left edge and an offset of half the view's 1000, the content
        // starts flush with the view, showing page 0.
        contentRect->SetPivot({0, 0.5f});
        contentRect->SetAnchoredPosition({-500, 0});
        for (int i = 0; i < pages; ++i) GameObject::CreateUI("page", content->transform());
        // The content and its children have to be in place before PageView is added, because the
        // page positions are read right after Make without stepping a frame.
        view->AddComponent<engine::ScrollRect>()->SetContent(contentRect);
        return view->AddComponent<PageView>();
    }
};

TEST_F(PageViewTest, PagePositionsFromTheGeometry) {
    struct Case {
        const char* what;
        float width;
        int pages;
        std::vector<float> positions;
    };
    // Pages are evenly spaced: five pages give four gaps of 0.25. The last three rows are the edge
    // cases, where there is nothing to scroll, no gap to divide by, or no page at all.
    const Case cases[] = {
        {"three pages", 3000, 3, {0, 0.5f, 1}},
        {"five pages", 5000, 5, {0, 0.25f, 0.5f, 0.75f, 1}},
        {"content no wider than the view", 800, 3, {0, 0.5f, 1}},
        {"one page", 1000, 1, {0}},
        {"no pages", 1000, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto view = Make(c.width, c.pages);
        EXPECT_EQ(view->posList, c.positions);
        EXPECT_EQ(view->GetPageCount(), static_cast<int>(c.positions.size()));
        // The page count is one past the last valid index, so it has to be refused; with no pages
        // that refuses index 0.
        EXPECT_FALSE(view->ScrollPageTo(static_cast<int>(c.positions.size())));
        engine::PointerEventData drag;
        // A drag without movement still looks for a nearest page. With one page or none this must
        // not end in a division by zero, hence the NaN check.
        view->OnBeginDrag(drag);
        view->OnEndDrag(drag);
        scope.StepFrames(10);
        EXPECT_FALSE(std::isnan(view->rect->horizontalNormalizedPosition()));
    }
}

TEST_F(PageViewTest, ADragSnapsToTheNearestPageAndTellsTheLuaComponent) {
    luabind::State lua;
    RegisterAllExports(lua);
    lua.DoString(R"(
        calls = {}
        Pages = {}
        function Pages:OnPageIndexChanged(index, move)
            calls[#calls + 1] = tostring(self == Pages) .. " " .. index .. " " .. tostring(move)
        end
    )");
    auto view = Make(3000, 3);
    auto listener = view->gameObject()->AddComponent<PagedLuaComponent>();
    listener->instance = lua.Globals().RawGet<luabind::Table>("Pages");
    view->OnPageIndexChangedBehaviour = listener;
    // Sensitivity scales how far the drag is carried on: 0.3 + 1 * (0.3 - 0) = 0.6, which is 0.1
    // from page 1 and 0.4 from page 2.
    view->sensitivity = 1;
    engine::PointerEventData drag;
    view->OnBeginDrag(drag);
    view->rect->SetHorizontalNormalizedPosition(0.3f);  // carried on to 0.6: page 1 is nearest
    view->OnEndDrag(drag);
    // The index changes as soon as the drag ends; the frames below just bring the content there.
    EXPECT_EQ(view->currentPageIndex, 1);
    scope.StepFrames(15);
    EXPECT_NEAR(view->rect->horizontalNormalizedPosition(), 0.5f, 1e-4);
    EXPECT_TRUE(view->stopMove);
    lua.Globals().RawSet("view", view);
    lua.DoString("scrolled = view:ScrollPageTo(2); refused = view:ScrollPageTo(5); count = view:GetPageCount()");
    EXPECT_TRUE(lua.Globals().RawGet<bool>("scrolled"));
    EXPECT_FALSE(lua.Globals().RawGet<bool>("refused"));
    EXPECT_EQ(lua.Globals().RawGet<int>("count"), 3);
    // The drag reports `false` as its last argument and ScrollPageTo reports `true`. The refused
    // page 5 leaves no entry.
    EXPECT_EQ(lua.Globals().RawGet<std::vector<std::string>>("calls"),
              (std::vector<std::string>{"true 1 false", "true 2 true"}));
}

}  // namespace
}  // namespace tideshell
