/*
 * Checks contacts between colliders, the hooks they call, and ray casts. ContactProbe writes the
 * hooks it receives into one journal, Frame runs a single physics step, and Take returns the
 * entries while emptying the journal, so each comparison sees what happened since the last Take.
 * The expected lists are ordered: for a contact, the collider created or injected first hears its
 * hook first. The ray tests cast without stepping a frame, so placement and enabling must show at
 * once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/Physics.h"

namespace engine {
namespace {

// One journal serves all probes. It outlives each test, so the fixture has to empty it before use.
std::vector<std::string>& Contacts() {
    static std::vector<std::string> contacts;
    return contacts;
}

// Notes every contact hook as "<object> <hook> <other object>".
class ContactProbe : public Behaviour {
    ENGINE_COMPONENT(ContactProbe, Behaviour)
public:
    // Optional action run inside OnTriggerEnter, which lets a test change the scene while contacts
    // are still being reported.
    std::function<void()> onEnter;

protected:
    // Each side of a contact writes its own entry, so a pair with two probes yields two. Names
    // should differ within a test or the entries cannot be told apart.
    void Note(const char* hook, const Component& other) {
        Contacts().push_back(owner().name() + " " + hook + " " + other.owner().name());
    }
    void OnTriggerEnter(Collider& other) override {
        // Noted before the action runs, since the action may destroy the other object, whose name
        // is needed here.
        Note("TriggerEnter", other);
        if (onEnter) onEnter();
    }
    void OnTriggerStay(Collider& other) override { Note("TriggerStay", other); }
    void OnTriggerExit(Collider& other) override { Note("TriggerExit", other); }
    // In a Collision, collider is the other side's; the receiver's own is otherCollider, as the 2D
    // hook below checks.
    void OnCollisionEnter(Collision& c) override { Note("CollisionEnter", *c.collider); }
    void OnCollisionStay(Collision& c) override { Note("CollisionStay", *c.collider); }
    void OnCollisionExit(Collision& c) override { Note("CollisionExit", *c.collider); }
    void OnTriggerEnter2D(Collider2D& other) override { Note("TriggerEnter2D", other); }
    void OnCollisionEnter2D(Collision2D& c) override {
        Note("CollisionEnter2D", *c.collider);
        EXPECT_EQ(&c.otherCollider->owner(), &owner());
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    // The scope member is constructed before this body runs, so the fixed step is set within the
    // scope.
    PhysicsTest() {
        Contacts().clear();
        // One physics step per frame.
        Time::SetFixedDeltaTime(0.05f);
    }
    void Frame() { scope.Step(0.05); }
    // Puts a collider of type C on a new object at the given position. Pass false for probe when
    // that object's hooks should stay out of the journal.
    template <class C>
    Ref<C> Body(const std::string& name, Vector3 position, bool probe = true) {
        auto go = GameObject::Create(name);
        go->transform()->SetPosition(position);
        if (probe) go->AddComponent<ContactProbe>();
        return go->AddComponent<C>();
    }
    // Moves the entries out and leaves an empty journal behind in one step.
    std::vector<std::string> Take() { return std::exchange(Contacts(), {}); }

    EngineTestScope scope;
};

TEST_F(PhysicsTest, ShapesTouchWhereTheirWorldBoundsOverlap) {
    struct Case {
        const char* what;
        // Sphere and box each reach 0.5, so they meet along x below a distance of 1. At (0.9, 0.9)
        // their bounding boxes overlap, but the box's nearest corner is (0.4, 0.4), about 0.57
        // from the centre and beyond the radius.
        Vector3 offset;
        float scale;
        bool touching;
    };
    // A unit sphere (radius 0.5) at the origin against a unit box at offset.
    for (const Case& c : {Case{"side by side", {0.99f, 0, 0}, 1, true}, Case{"apart", {1.01f, 0, 0}, 1, false},
                          Case{"off the corner", {0.9f, 0.9f, 0}, 1, false},
                          Case{"scaled box reaches", {1.9f, 0, 0}, 3, true}}) {
        auto sphere = Body<SphereCollider>("sphere", {});
        auto box = Body<BoxCollider>("box", c.offset, false);
        // Scaled by 3 the box reaches 1.5, so from 1.9 its near face lies at 0.4, inside the
        // sphere.
        box->transform()->SetLocalScale({c.scale, c.scale, c.scale});
        Frame();
        EXPECT_EQ(Physics::ContactCount(), c.touching ? 1 : 0) << c.what;
        // Both objects go and a frame runs before the next case, so its contact count starts from
        // zero. Take then throws away the entries of this one.
        Destroy(sphere->gameObject());
        Destroy(box->gameObject());
        Frame();
        Take();
    }
    auto a = Body<CircleCollider2D>("a", {});
    auto b = Body<BoxCollider2D>("b", {0.9f, 0, 5});
    Frame();
    EXPECT_EQ(Take(), std::vector<std::string>({"a CollisionEnter2D b", "b CollisionEnter2D a"}))
        << "2D shapes ignore z";
}

TEST_F(PhysicsTest, ContactsEnterStayAndExitOnBothSidesWithTriggersTakingPrecedence) {
    auto hero = Body<SphereCollider>("hero", {});
    auto wall = Body<BoxCollider>("wall", {0.5f, 0, 0});
    // Four frames, three kinds of entry: the first reports enter, the second stay, the third exit
    // after the move. The fourth adds nothing, which shows that exit is reported once.
    Frame();
    Frame();
    hero->transform()->SetPosition({10, 0, 0});
    Frame();
    Frame();
    EXPECT_EQ(Take(), std::vector<std::string>({"hero CollisionEnter wall", "wall CollisionEnter hero",
                                                "hero CollisionStay wall", "wall CollisionStay hero",
                                                "hero CollisionExit wall", "wall CollisionExit hero"}));

    auto coin = Body<SphereCollider>("coin", {10, 0, 0});
    // One trigger in the pair is enough: both sides get trigger hooks and neither gets a collision
    // hook.
    coin->isTrigger = true;
    Frame();
    // Both sides hear the exit, including the object whose own collider was switched off.
    coin->SetEnabled(false);
    Frame();
    EXPECT_EQ(Take(), std::vector<std::string>({"hero TriggerEnter coin", "coin TriggerEnter hero",
                                                "hero TriggerExit coin", "coin TriggerExit hero"}))
        << "a disabled collider leaves the contact";
}

TEST_F(PhysicsTest, InjectedContactsHoldUntilRemovedAndHooksMayDestroyWhatTheyTouch) {
    auto net = Body<BoxCollider>("net", {});
    // Fifty units away, the fish never meets the net by shape, so the contact exists only because
    // it is injected.
    auto fish = Body<SphereCollider>("fish", {50, 0, 0});
    net->isTrigger = true;
    Physics::InjectContact(net, fish);
    // The same pair named the other way round; the journal below still holds a single enter for
    // the net.
    Physics::InjectContact(fish, net);
    // The net was named first and hears the contact first, so the fish is destroyed between the
    // two sides' hooks.
    net->GetComponent<ContactProbe>()->onEnter = [&] { Destroy(fish->gameObject()); };
    Frame();
    Frame();
    EXPECT_EQ(Take(), std::vector<std::string>({"net TriggerEnter fish"}))
        << "the fish, destroyed by the net's hook, hears nothing more and leaves without an exit";
    EXPECT_EQ(Physics::ContactCount(), 0);

    auto other = Body<SphereCollider>("other", {90, 0, 0});
    Physics::InjectContact(net, other);
    Frame();
    // The pair is removed with its colliders swapped from the order of injection. The next step
    // then reports the exit to both sides.
    Physics::RemoveContact(other, net);
    Frame();
    EXPECT_EQ(Take(), std::vector<std::string>({"net TriggerEnter other", "other TriggerEnter net",
                                                "net TriggerExit other", "other TriggerExit net"}));
}

TEST_F(PhysicsTest, SpheresAnswerRaysWithTheirSurfaceNormal) {
    auto ball = Body<SphereCollider>("ball", {0, 0, 10}, false);
    ball->radius = 1;
    ball->isTrigger = true;
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({{0, 0, 0}, {0, 0, 1}}, hit)) << "triggers answer rays too";
    EXPECT_EQ(hit.collider, Ref<Collider>(ball));
    // The centre is 10 away and the radius 1, so the near surface is at 9.
    EXPECT_FLOAT_EQ(hit.distance, 9);
    EXPECT_TRUE(Approximately(hit.normal, Vector3(0, 0, -1)));
    // The unit box's front face is at 4.5, nearer than the ball at 9, so the same ray now reports
    // the wall.
    auto wall = Body<BoxCollider>("wall", {0, 0, 5}, false);
    ASSERT_TRUE(Physics::Raycast({{0, 0, 0}, {0, 0, 1}}, hit));
    EXPECT_EQ(hit.collider, Ref<Collider>(wall));
    EXPECT_TRUE(Approximately(hit.normal, Vector3(0, 0, -1)));
    // The ray starts at the ball's centre; a collider that holds the start of a ray does not
    // answer it.
    EXPECT_FALSE(Physics::Raycast({{0, 0, 10}, {1, 0, 0}}, hit)) << "from inside";
    EXPECT_FALSE(Physics::Raycast({{0, 0, 0}, {0, 1, 0}}, hit));
}

// Ray casts against boxes on layers, turned and scaled.
class PhysicsRaycastTest : public ::testing::Test {
protected:
    // The extent is set through the collider's size, leaving the transform's scale at its default.
    // The layer is an index, which a cast's mask addresses as a bit.
    Ref<BoxCollider> Box(const std::string& name, Vector3 position, Vector3 size, int layer = 0) {
        auto object = GameObject::Create(name);
        object->transform()->SetPosition(position);
        object->SetLayer(layer);
        auto box = object->AddComponent<BoxCollider>();
        box->size = size;
        return box;
    }
    EngineTestScope scope;
};

TEST_F(PhysicsRaycastTest, TheNearestBoxOnTheMaskedLayersWithinReachIsHit) {
    auto near = Box("Near", {0, 0, 5}, {2, 2, 2});
    auto far = Box("Far", {0, 0, 10}, {2, 2, 2}, 3);
    RaycastHit hit;
    const Ray forward{{0, 0, 0}, {0, 0, 1}};
    ASSERT_TRUE(Physics::Raycast(forward, hit));
    EXPECT_EQ(near, hit.collider);
    // The centre is at 5 and half the depth is 1, so the front face is at 4.
    EXPECT_FLOAT_EQ(4.0f, hit.distance);
    EXPECT_TRUE(Approximately(hit.point, Vector3(0, 0, 4)));
    // The mask has only bit 3 set, so the ray passes through the nearer box on layer 0. The next
    // cast falls short instead: 3.9 does not reach the face at 4.
    ASSERT_TRUE(Physics::Raycast(forward, hit, 100, 1 << 3));
    EXPECT_EQ(far, hit.collider);
    EXPECT_FALSE(Physics::Raycast(forward, hit, 3.9f));
    // No frame is stepped after this or after deactivating the far object, so a cast must look at
    // the current state of each collider.
    near->SetEnabled(false);
    ASSERT_TRUE(Physics::Raycast(forward, hit));
    EXPECT_EQ(far, hit.collider);
    far->owner().SetActive(false);
    EXPECT_FALSE(Physics::Raycast(forward, hit));
}

TEST_F(PhysicsRaycastTest, RotatedAndScaledBoxesAndRaysFromInside) {
    auto box = Box("Turned", {0, 0, 0}, {1, 1, 1});
    box->transform()->SetRotation(Quaternion::Euler(0, 0, 45));
    // The scale applies along the box's own axes before the turn: a width of 4 gives the reach of
    // 2 used below.
    box->transform()->SetLocalScale({4, 1, 1});
    RaycastHit hit;
    // Along the rotated long axis the box reaches 2 from its centre.
    const Vector3 axis = Quaternion::Euler(0, 0, 45) * Vector3::right();
    // Starts 10 out on the long axis and points back at the centre, so it meets the end face after
    // 10 - 2 = 8.
    ASSERT_TRUE(Physics::Raycast({axis * 10, -axis}, hit));
    EXPECT_NEAR(8.0f, hit.distance, 1e-4f);
    EXPECT_FALSE(Physics::Raycast({{0, 0, 0}, {0, 0, 1}}, hit));  // from inside
    // The box's highest corner is only (2 + 0.5) * 0.707, about 1.77, above its centre.
    EXPECT_FALSE(Physics::Raycast({{0, 5, 0}, {1, 0, 0}}, hit));   // passes above
}

}  // namespace
}  // namespace engine
