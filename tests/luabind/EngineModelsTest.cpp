// The engine's small models as scripts use them: boxes, curves, integer
// lists, bodies, lines, property blocks, skeletons, scroll views.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineScriptFixture.h"
#include "engine/GameObject.h"
#include "engine/Rigidbody.h"
#include "engine/Time.h"

namespace {

// Adds a list check to the script fixture. A test runs its script once, then states what must hold
// as Lua expressions over the globals that the script left.
class EngineModelsTest : public testing_luabind::EngineScriptTest {
protected:
    // Gravity is static and outlives the test, and the rigid body test changes it. Resetting it
    // here keeps later tests on the usual value, even when a test stops early.
    ~EngineModelsTest() override { engine::Rigidbody::gravity = {0, -9.81f, 0}; }

    // Every expression holds; a failure names the one that does not.
    void ExpectAll(const std::vector<std::string>& expressions) {
        // EXPECT rather than ASSERT lets the remaining expressions run after one fails.
        for (const auto& expression : expressions) EXPECT_TRUE(Eval<bool>(expression)) << expression;
    }
};

TEST_F(EngineModelsTest, BoundsMeasureContainGrowAndMeet) {
    // The constructor takes a centre and a full size, not two corners. SetMinMax is given corners
    // that are out of order on purpose, and sized gets a negative width, so both need to be put
    // right by the box itself. Setting max alone must leave min where it was.
    lua.DoString(R"(
        b = E.Bounds(E.Vector3(1, 2, 3), E.Vector3(2, 4, 6))
        grown = E.Bounds(E.Vector3(0, 0, 0), E.Vector3(0, 0, 0))
        grown:Encapsulate(E.Vector3(2, -1, 0))
        grown:Encapsulate(E.Bounds(E.Vector3(-1, 0, 0), E.Vector3(2, 2, 2)))
        set = E.Bounds()
        set:SetMinMax(E.Vector3(4, 4, 4), E.Vector3(0, 2, 0))
        sized = E.Bounds()
        sized.size = E.Vector3(-2, 2, 2)
        moved = E.Bounds(E.Vector3(0, 0, 0), E.Vector3(2, 2, 2))
        moved.max = E.Vector3(3, 1, 1)
    )");
    // Box b spans (0, 0, 0) to (2, 4, 6), borders included. Grown first reaches from (0, -1, 0) to
    // (2, 0, 0), then takes in a box from (-2, -1, -1) to (0, 1, 1), which gives the corners
    // below. The box centred at x = 3 starts at x = 2 and so just touches b, while the one at z =
    // 10 starts at z = 9, beyond 6. ClosestPoint clamps axis by axis: 5 to 2, 1 stays, -3 to 0.
    ExpectAll({
        "b.extents == E.Vector3(1, 2, 3) and b.size == E.Vector3(2, 4, 6)",
        "b.min == E.Vector3(0, 0, 0) and b.max == E.Vector3(2, 4, 6)",
        "b:Contains(E.Vector3(2, 4, 6)) and b:Contains(E.Vector3(1, 1, 1))",
        "not b:Contains(E.Vector3(2.01, 1, 1))",
        "grown.min == E.Vector3(-2, -1, -1) and grown.max == E.Vector3(2, 1, 1)",
        "set.min == E.Vector3(0, 2, 0) and set.max == E.Vector3(4, 4, 4) and set.center == E.Vector3(2, 3, 2)",
        "sized.extents == E.Vector3(1, 1, 1)",
        "moved.min == E.Vector3(-1, -1, -1) and moved.center == E.Vector3(1, 0, 0)",
        // Touching boxes meet; apart on one axis they do not.
        "b:Intersects(E.Bounds(E.Vector3(3, 2, 3), E.Vector3(2, 2, 2)))",
        "not b:Intersects(E.Bounds(E.Vector3(3, 2, 10), E.Vector3(2, 2, 2)))",
        "b:ClosestPoint(E.Vector3(5, 1, -3)) == E.Vector3(2, 1, 0)",
        "b == E.Bounds(E.Vector3(1, 2, 3), E.Vector3(2, 4, 6)) and b ~= grown",
    });
    // A value: changing a copy taken from a collider does not change the collider.
    lua.DoString(R"(
        local go = E.GameObject('box')
        go.transform.position = E.Vector3(5, 0, 0)
        go.transform.localScale = E.Vector3(2, 1, 1)
        box = go:AddComponent('Engine.BoxCollider')
        local copy = box.bounds
        copy:Expand(10)
    )");
    // The collider's box follows the transform: x size 1 * 2 = 2 around the object's position. Had
    // Expand reached the collider, the size would have grown.
    ExpectAll({"box.bounds.center == E.Vector3(5, 0, 0) and box.bounds.size == E.Vector3(2, 1, 1)",
               "box.enabled and box.gameObject.name == 'box'"});
}

TEST_F(EngineModelsTest, RigidBodiesAccumulateForcesUntilTheFixedStep) {
    // Force and Acceleration wait for the fixed step, while Impulse changes the velocity at once.
    // Acceleration is stored as a force, multiplied by the mass: (4 + 2, 0, 1 * 2) = (6, 0, 2).
    // The impulse is divided by the mass: 4 / 2 = 2 along z. The mass must therefore be set before
    // the forces are added.
    lua.DoString(R"(
        E.Time.fixedDeltaTime = 0.25
        E.Rigidbody.gravity = E.Vector3(0, -10, 0)
        body = E.GameObject('fish'):AddComponent('Engine.Rigidbody')
        body.mass = 2
        body:AddForce(E.Vector3(4, 0, 0))
        body:AddForce(E.Vector3(2, 0, 0), E.ForceMode.Force)
        body:AddForce(E.Vector3(0, 0, 1), E.ForceMode.Acceleration)
        waiting = body:GetAccumulatedForce()
        body:AddForce(E.Vector3(0, 0, 4), E.ForceMode.Impulse)
        afterImpulse = body.velocity
        rock = E.GameObject('rock'):AddComponent('Engine.Rigidbody')
        rock.isKinematic = true
        rock:AddForce(E.Vector3(100, 0, 0))
        rock:MovePosition(E.Vector3(7, 0, 0))
        rock:MoveRotation(E.Quaternion.Euler(0, 90, 0))
        rockBefore = rock.position
        floater = E.GameObject('floater'):AddComponent('Engine.Rigidbody')
        floater.useGravity = false
        floater.angularVelocity = E.Vector3(0, 20, 0)
    )");
    // A kinematic body ignores forces, and MovePosition only records a target, so the rock still
    // reads its old position.
    ExpectAll({"waiting == E.Vector3(6, 0, 2)", "afterImpulse == E.Vector3(0, 0, 2)",
               "rock:GetAccumulatedForce() == E.Vector3() and rockBefore == E.Vector3()"});
    // A frame of 0.01 is shorter than the fixed step of 0.25, so the forces and the rock's target
    // must still be waiting after it.
    scope.Step(0.01);  // starts the bodies; no fixed step yet
    ExpectAll({"body:GetAccumulatedForce() == E.Vector3(6, 0, 2) and rock.position == E.Vector3()"});
    // The elapsed time is now 0.26, enough for exactly one fixed step. On x the velocity becomes 6
    // / 2 * 0.25 = 0.75 and the position 0.75 * 0.25 = 0.1875. The step also empties the
    // accumulated force, so it acts once. The floater turns at 20 degrees per second, hence 5
    // degrees.
    scope.Step(0.25);
    // v = (0, 0, 2) + ((6, 0, 2) / 2 + gravity) * 0.25; the object moves by v * 0.25.
    ExpectAll({
        "body.velocity == E.Vector3(0.75, -2.5, 2.25)",
        "body.position == E.Vector3(0.1875, -0.625, 0.5625)",
        "body:GetAccumulatedForce() == E.Vector3()",
        "rock.position == E.Vector3(7, 0, 0) and rock.velocity == E.Vector3()",
        "math.abs(rock.rotation.eulerAngles.y - 90) < 1e-3",
        "floater.position == E.Vector3() and math.abs(floater.rotation.eulerAngles.y - 5) < 1e-3",
        "body.useGravity and not body.isKinematic and body.mass == 2",
    });
    // A refused mass must leave the old one in place, which the next check reads back.
    EXPECT_NE(ErrorOf("body.mass = 0").find("greater than 0"), std::string::npos);
    EXPECT_EQ(Eval<float>("body.mass"), 2);
}

TEST_F(EngineModelsTest, LineRenderersKeepTheirPointsAndCheckIndices) {
    // Point 1 is left unset on purpose, to show what a new point holds. The object stands at x =
    // 10 so that local and world positions differ.
    lua.DoString(R"(
        local go = E.GameObject('beam')
        go.transform.position = E.Vector3(10, 0, 0)
        line = go:AddComponent('Engine.LineRenderer')
        line.positionCount = 3
        line:SetPosition(0, E.Vector3(1, 0, 0))
        line:SetPosition(2, E.Vector3(0, 0, 5))
        line.startWidth, line.endWidth, line.widthMultiplier = 0.5, 0.25, 2
        line.startColor, line.endColor = E.Color(1, 0, 0, 1), E.Color(0, 0, 1, 0)
        line.loop = true
        line.useWorldSpace = false
        line.sortingOrder = 4
    )");
    // GetPosition counts from 0, but GetPositions returns a Lua table that counts from 1, so entry
    // 3 there is point 2. With useWorldSpace off, the object's position is added to the point: 10
    // + 1 = 11.
    ExpectAll({
        "line:GetPosition(0) == E.Vector3(1, 0, 0) and line:GetPosition(1) == E.Vector3()",
        "#line:GetPositions() == 3 and line:GetPositions()[3] == E.Vector3(0, 0, 5)",
        "line:WorldPosition(0) == E.Vector3(11, 0, 0)",
        "line.startWidth == 0.5 and line.endWidth == 0.25 and line.widthMultiplier == 2",
        "line.startColor == E.Color(1, 0, 0, 1) and line.endColor == E.Color(0, 0, 1, 0)",
        "line.loop and not line.useWorldSpace and line.sortingOrder == 4 and line.enabled",
    });
    // With three points, index 3 is the first one past the end and -1 the first before the start.
    // Both the getter and the setter check the range.
    for (const char* code : {"line:GetPosition(3)", "line:SetPosition(-1, E.Vector3())"}) {
        EXPECT_NE(ErrorOf(code).find("outside 0..2"), std::string::npos) << code;
    }
    EXPECT_NE(ErrorOf("line.positionCount = -1").find("negative"), std::string::npos);
    // SetPositions supplies a single point. Setting the count to 2 afterwards must keep that point
    // and leave point 1 at zero.
    lua.DoString("line:SetPositions({ E.Vector3(1, 1, 1) }) line.positionCount = 2");
    ExpectAll({"line.positionCount == 2 and line:GetPosition(0) == E.Vector3(1, 1, 1)",
               "line:GetPosition(1) == E.Vector3()"});
}

TEST_F(EngineModelsTest, PropertyBlocksHoldValuesAndRenderersKeepTheirOwnCopy) {
    // The block is changed to 9 after it was handed to the renderer. Reading the renderer's block
    // into a second one shows which value the renderer kept.
    lua.DoString(R"(
        block = E.MaterialPropertyBlock()
        emptyAtFirst = block.isEmpty
        block:SetFloat('_Glow', 0.5)
        block:SetColor('_Tint', E.Color(1, 0.5, 0, 1))
        block:SetVector('_Wave', E.Vector4(1, 2, 3, 4))
        block:SetTexture('_Mask', nil)
        renderer = E.GameObject('fish'):AddComponent('Engine.MeshRenderer')
        renderer:SetPropertyBlock(block)
        block:SetFloat('_Glow', 9)
        fetched = E.MaterialPropertyBlock()
        renderer:GetPropertyBlock(fetched)
    )");
    // The renderer still holds 0.5, so it copied the block when it was set. A texture set to nil
    // still counts as a property, which HasProperty tells apart from a name that was never set.
    ExpectAll({
        "emptyAtFirst and not block.isEmpty and renderer:HasPropertyBlock()",
        "fetched:GetFloat('_Glow') == 0.5 and block:GetFloat('_Glow') == 9",
        "fetched:GetColor('_Tint') == E.Color(1, 0.5, 0, 1) and fetched:GetVector('_Wave') == E.Vector4(1, 2, 3, 4)",
        "fetched:HasProperty('_Mask') and fetched:GetTexture('_Mask') == nil",
        // Never set: zero, clear, zero vector, no texture.
        "fetched:GetFloat('_None') == 0 and fetched:GetColor('_None') == E.Color(0, 0, 0, 0)",
        "fetched:GetVector('_None') == E.Vector4() and not fetched:HasProperty('_None')",
    });
    // Setting an empty block takes the renderer's block away. GetPropertyBlock replaces what its
    // argument held, so fetched loses its earlier values too.
    lua.DoString("block:Clear() renderer:SetPropertyBlock(block) renderer:GetPropertyBlock(fetched)");
    ExpectAll({"block.isEmpty and fetched.isEmpty and not renderer:HasPropertyBlock()"});
}

TEST_F(EngineModelsTest, IntListsIndexFromZeroAndRefuseIndicesOutsideTheirCount) {
    // The list goes from 5, -7, 5 to 5, 12, 5 by the indexed write. Remove(5) drops only the first
    // match, leaving 12, 5, and inserting 3 at the front gives 3, 12, 5. Remove reports whether it
    // found the value.
    lua.DoString(R"(
        list = E.IntList()
        list:Add(5) list:Add(-7) list:Add(5)
        list[1] = 12
        first, second = list[0], list[1]
        removed, missing = list:Remove(5), list:Remove(99)
        list:Insert(0, 3)
        copy = E.IntList({ 3, 12, 5 })
    )");
    // Lists compare by content, since copy is a separate object. Indices on the list start at 0,
    // while the table from ToTable starts at 1, so the leading 3 is its entry 1.
    ExpectAll({
        "first == 5 and second == 12",
        "removed and not missing",
        "list.Count == 3 and #list == 3 and list:IndexOf(5) == 2 and list:IndexOf(99) == -1",
        "list:Contains(12) and not list:Contains(-7)",
        "list == copy",
        "#list:ToTable() == 3 and list:ToTable()[1] == 3",
    });
    // Index 3 equals the count and is refused for reading and for RemoveAt; the message names the
    // count, which these failed calls must leave at 3.
    for (const char* code : {"return list[3]", "list[-1] = 0", "list:RemoveAt(3)", "list:Insert(5, 1)"}) {
        EXPECT_NE(ErrorOf(code).find("out of range (Count 3)"), std::string::npos) << code;
    }
    EXPECT_NE(ErrorOf("return list.Size").find("has no member 'Size'"), std::string::npos);
    // 2^40 is a whole number but too large for a 32-bit integer, so it must be refused rather than
    // cut down to fit.
    EXPECT_NE(ErrorOf("list[0] = 2^40").find("argument"), std::string::npos);
    lua.DoString("list:Clear()");
    EXPECT_EQ(Eval<int>("list.Count"), 0);
}

TEST_F(EngineModelsTest, SkeletonAnimationPlaysThroughItsAnimationState) {
    // The listener on the state is added before SetAnimation and hears entries by name, while
    // OnComplete belongs to this one entry. Both must fire for the same completion.
    lua.DoString(R"(
        go = E.GameObject('fish')
        skeleton = go:AddComponent('Engine.SkeletonAnimation')
        skeleton.animations = { E.SkeletonAnimationInfo('swim', 0.5), E.SkeletonAnimationInfo('die', 0.25) }
        skeleton.timeScale = 2
        completions = {}
        skeleton.AnimationState:AddCompleteListener(function(entry)
            completions[#completions + 1] = entry.animation
            if entry.animation == 'die' then dying = entry end
        end)
        entry = skeleton.AnimationState:SetAnimation(0, 'die', false)
        sameEntry = skeleton.AnimationState:GetCurrent(0) == entry and skeleton:GetCurrent(0) == entry
        ownDone = 0
        entry:OnComplete(function(e) ownDone = ownDone + 1 end)
    )");
    // The entry returned by SetAnimation and the one read back must compare equal in Lua, by way
    // of the state and of the skeleton alike.
    ExpectAll({"sameEntry", "skeleton.AnimationState:HasAnimation('swim')",
               "not skeleton.AnimationState:HasAnimation('jump')", "skeleton.enabled"});
    // A time scale of 2 turns 5 frames of 0.05 into 0.5 seconds of animation, well past the 0.25
    // of 'die'. It does not loop, so exactly one completion is expected.
    scope.StepFrames(5, 0.05);
    ExpectAll({"#completions == 1 and completions[1] == 'die' and dying == entry", "ownDone == 1",
               "entry.completedOnce"});
    // The script keeps the state object while its skeleton goes away at once, without waiting for
    // a frame. Using it must then raise an error.
    lua.DoString(R"(
        state = skeleton.AnimationState
        E.Object.DestroyImmediate(go)
    )");
    EXPECT_NE(ErrorOf("state:GetCurrent(0)").find("destroyed skeleton"), std::string::npos);
}

TEST_F(EngineModelsTest, CurvesScrollViewsAndSpriteRenderers) {
    // The keyframes are passed out of time order to see that the curve sorts them. The scroll
    // handler is kept in a global because Remove has to be given the same function that Add
    // received. The content is taller than the view, 400 against 100, so there is a distance to
    // scroll vertically.
    lua.DoString(R"(
        linear = E.AnimationCurve.Linear(0, 0, 2, 10)
        eased = E.AnimationCurve.EaseInOut(0, 0, 1, 1)
        keyed = E.AnimationCurve({ E.Keyframe(1, 4), E.Keyframe(0, 2) })
        keyed:AddKey(2, 8)
        local view = E.GameObject.CreateUI('view')
        view.transform.sizeDelta = E.Vector2(100, 100)
        local content = E.GameObject.CreateUI('content', view.transform)
        content.transform.sizeDelta = E.Vector2(100, 400)
        scroll = view:AddComponent('Engine.ScrollRect')
        scroll.content = content.transform
        heard = {}
        onMove = function(position) heard[#heard + 1] = position.y end
        scroll.onValueChanged:Add(onMove)
        scroll.verticalNormalizedPosition = 0.25
        scroll.onValueChanged:Remove(onMove)
        scroll.verticalNormalizedPosition = 0.5
        sprite = E.GameObject('coin'):AddComponent('Engine.SpriteRenderer')
        sprite.color = E.Color(1, 0, 0, 1)
        sprite.sortingOrder = 3
    )");
    // The linear curve gives 5 halfway through its 2 seconds and holds 10 past its last key. The
    // eased curve passes through the middle but starts slower than a straight line, hence below
    // 0.25 at 0.25. Only the first scroll is heard, because the handler was removed before the
    // second, which still moves the view.
    ExpectAll({
        "linear:Evaluate(1) == 5 and linear:Evaluate(3) == 10 and linear.length == 2",
        "eased:Evaluate(0.5) == 0.5 and eased:Evaluate(0.25) < 0.25",
        "keyed.length == 3 and keyed.keys[1].time == 0 and keyed:Evaluate(2) == 8",
        "scroll.horizontal and scroll.vertical and scroll.inertia and not scroll.dragging",
        "#heard == 1 and math.abs(heard[1] - 0.25) < 1e-4 and math.abs(scroll.verticalNormalizedPosition - 0.5) < 1e-4",
        "sprite.color == E.Color(1, 0, 0, 1) and sprite.sortingOrder == 3 and sprite.sprite == nil",
    });
}

TEST_F(EngineModelsTest, DesignerTweensAreSetUpAndHeardFromScripts) {
    // No call starts the tween; it plays on its own when frames run. With a loop count of 1 the
    // Yoyo type never gets to a way back, so the scale ends at the end value.
    lua.DoString(R"(
        local go = E.GameObject('coin')
        anim = go:AddComponent('Engine.TweenAnimation')
        anim.animationType = E.TweenAnimation.AnimationType.Scale
        anim.endValueV3 = E.Vector3(2, 2, 2)
        anim.duration = 0.1
        anim.easeType = E.Ease.Linear
        anim.loops, anim.loopType = 1, E.LoopType.Yoyo
        anim.id = 'coin-pop'
        done = 0
        anim:AddCompleteListener(function() done = done + 1 end)
        target = go.transform
    )");
    // Six frames make 0.3 seconds against a duration of 0.1, so the tween has ended with time to
    // spare and must have reported it just once.
    scope.StepFrames(6, 0.05);
    ExpectAll({"done == 1", "target.localScale == E.Vector3(2, 2, 2)", "anim.tween.id == 'coin-pop'",
               "anim.animationType == E.TweenAnimation.AnimationType.Scale and anim.autoPlay"});
    // Killed, the next read builds it again from the settings.
    lua.DoString("old = anim.tween anim:DOKill()");
    // The old handle stays readable after the kill and reports that it is inactive. Reading
    // anim.tween gives a different, active tween.
    ExpectAll({"not old.IsActive", "anim.tween ~= old and anim.tween.IsActive"});
}

TEST_F(EngineModelsTest, AnimatorsKeepTypedParametersAndPlayStatesByName) {
    // The parameters must be declared before they are set, since a setter changes only a declared
    // parameter of its own type. The last two calls break that rule on purpose and must pass
    // without an error.
    lua.DoString(R"(
        local P = E.AnimatorControllerParameterType
        animator = E.GameObject('fish'):AddComponent('Engine.Animator')
        local swim = E.AnimationClip.New('swim', 1, 30, E.WrapMode.Loop)
        local die = E.AnimationClip.New('die', 0.5)
        animator.states = { E.AnimatorState('Swim', swim), E.AnimatorState('Die', die, 2) }
        local hp = E.AnimatorControllerParameter('hp', P.Int)
        hp.defaultInt = 3
        animator.parameters = { E.AnimatorControllerParameter('speed', P.Float), hp,
                                E.AnimatorControllerParameter('angry', P.Bool), E.AnimatorControllerParameter('hit', P.Trigger) }
        animator:SetFloat('speed', 1.5)
        animator:SetBool('angry', true)
        animator:SetTrigger('hit')
        hpAtFirst = animator:GetInteger('hp')
        animator:SetInteger('hp', 2)
        -- Of another type, or unknown: refused, reads zero.
        animator:SetFloat('hp', 9)
        animator:SetBool('missing', true)
    )");
    // GetBool also reads triggers. The hp parameter starts from its default of 3 and is then 2;
    // the refused SetFloat leaves it alone, and GetFloat reads 0 because hp is an integer. No
    // frame has run yet, so no state is current and the name is empty.
    ExpectAll({"animator:GetFloat('speed') == 1.5 and animator:GetBool('angry') and animator:GetBool('hit')",
               "hpAtFirst == 3 and animator:GetInteger('hp') == 2 and animator:GetFloat('hp') == 0",
               "not animator:GetBool('missing') and not animator:HasParameter('missing') and animator:HasParameter('hit')",
               "animator:GetCurrentAnimatorStateInfo().name == ''"});
    lua.DoString("animator:ResetTrigger('hit')");
    EXPECT_FALSE(Eval<bool>("animator:GetBool('hit')"));

    // The first state plays from the first frame; a looping clip counts its loops.
    lua.DoString("animator.speed = 2");
    // Three frames of 0.25 at speed 2 play 1.5 seconds of a one-second clip. The normalized time
    // is 1.5: one full loop and half of the next, not wrapped back to 0.5.
    scope.StepFrames(3, 0.25);
    ExpectAll({"animator:GetCurrentAnimatorStateInfo():IsName('Swim')",
               "math.abs(animator:GetCurrentAnimatorStateInfo().normalizedTime - 1.5) < 1e-4",
               "animator:GetCurrentAnimatorStateInfo().loop"});
    // A clip that does not loop holds at its end; the state's own speed counts.
    lua.DoString("animator.speed = 1 animator:Play('Die')");
    // The animator's speed is 1 and the state's is 2, so 0.125 seconds play 0.25 of the 0.5-second
    // clip, which is half of it.
    scope.Step(0.125);
    EXPECT_NEAR(Eval<float>("animator:GetCurrentAnimatorStateInfo().normalizedTime"), 0.5, 1e-4);
    // Four more frames would carry the normalized time to 2.5 if it ran on, yet it stops at
    // exactly 1. The reported length stays the clip's own 0.5, not shortened by the speed.
    scope.StepFrames(4, 0.125);
    ExpectAll({"animator:GetCurrentAnimatorStateInfo().normalizedTime == 1",
               "animator:GetCurrentAnimatorStateInfo().length == 0.5 and animator:GetCurrentAnimatorStateInfo().speed == 2"});
    // Playing an unknown state raises no error and leaves the current state as it was.
    lua.DoString("animator:Play('Fly')");
    ExpectAll({"animator:GetCurrentAnimatorStateInfo():IsName('Die')", "animator:HasState('Swim')",
               "not animator:HasState('Fly') and animator.enabled"});
}

TEST_F(EngineModelsTest, ComponentsOfAncestorsAndScenes) {
    // The inactive object in the middle carries a camera of its own, so the search from the leaf
    // meets it before the root's.
    lua.DoString(R"(
        root = E.GameObject('root')
        rootCamera = root:AddComponent('Engine.Camera')
        local middle = E.GameObject.Create('middle', root.transform)
        hidden = middle:AddComponent('Engine.Camera')
        leaf = E.GameObject.Create('leaf', middle.transform)
        middle:SetActive(false)
    )");
    // A search that finds nothing returns nil instead of raising an error. By default the nearest
    // camera is skipped with its inactive object and the root's is returned; passing true brings
    // the nearest one back, from the object and from its transform alike.
    ExpectAll({
        // An inactive ancestor is passed by unless asked for.
        "leaf:GetComponentInParent('Engine.Camera') == rootCamera",
        "leaf:GetComponentInParent('Engine.Camera', true) == hidden",
        "leaf.transform:GetComponentInParent('Engine.Camera', true) == hidden",
        "leaf:GetComponentInParent('Engine.BoxCollider') == nil",
        "root.scene == E.SceneManager.GetActiveScene() and root.scene:IsValid()",
        "root.scene.name == E.SceneManager.GetActiveSceneName()",
        "not E.Time.inFixedTimeStep and math.type(E.Time.timeAsDouble) == 'float'",
    });
}

}  // namespace
