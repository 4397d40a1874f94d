/*
 * Finds contacts between tracked colliders, turns them into Enter, Stay and Exit hooks, and
 * answers 3D ray casts. TrackCollider and InjectContact fill a Space; Step tests its usable
 * colliders, compares the result with the contacts kept from the previous step and passes the
 * events to ContactDispatch. The 3D and 2D sides share the Track, Inject, Remove and Step
 * templates and differ in their ShapeOf, Overlap and RaiseOn overloads. All state sits behind S(),
 * and a Space's contacts are the output of one step and the input of the next.
 */
#include "engine/physics/Physics.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Transform.h"

namespace engine {
namespace {

enum class Phase { Enter, Stay, Exit };

// An unordered pair. trigger is fixed when a step finds the pair, so an Exit goes to the hook kind
// the pair had while still in contact, even if isTrigger changed since.
template <class C>
struct Contact {
    Ref<C> a, b;
    bool trigger = false;
    bool Same(const Ref<C>& x, const Ref<C>& y) const { return (a == x && b == y) || (a == y && b == x); }
};

template <class C>
struct Space {
    // Disabled colliders stay listed; Step and Raycast filter with Usable. Entries leave once
    // their reference is null, or on reset.
    std::vector<Ref<C>> colliders;
    std::vector<std::pair<Ref<C>, Ref<C>>> injected;
    std::vector<Contact<C>> contacts;
};

struct State {
    Space<Collider> space3D;
    Space<Collider2D> space2D;
};

// A function-local static is built on first use, so tracking a collider does not depend on the
// initialisation order of other globals.
State& S() {
    static State state;
    return state;
}

// Destruction is deferred, so a marked collider, or one on a marked object, can still resolve; it
// must already count as gone here.
bool Usable(const Behaviour& c) {
    return c.isActiveAndEnabled() && !c.IsDestroyPending() && !c.owner().IsDestroyPending();
}

// ---- 3D shapes --------------------------------------------------------

struct Shape3 {
    Vector3 center;
    bool sphere = false;
    float radius = 0;
    Vector3 half;
};

// A collider of neither tested type keeps zero half extents and acts as a box shrunk to its
// centre.
Shape3 ShapeOf(const Collider& c) {
    Shape3 s;
    s.center = c.worldCenter();
    if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
        s.sphere = true;
        s.radius = sphere->worldRadius();
    } else if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
        s.half = box->worldHalfExtents();
    }
    return s;
}

// Sums the squared excess beyond the half extent on each axis; a point inside gives 0. For p =
// (3,0,0) and a box at the origin with half extents 1, x exceeds by 2 and the result is 4.
float SquaredDistanceToBox(Vector3 p, const Shape3& box) {
    float sum = 0;
    const float pv[] = {p.x, p.y, p.z};
    const float cv[] = {box.center.x, box.center.y, box.center.z};
    const float hv[] = {box.half.x, box.half.y, box.half.z};
    for (int i = 0; i < 3; ++i) {
        float d = std::fabs(pv[i] - cv[i]) - hv[i];
        if (d > 0) sum += d * d;
    }
    return sum;
}

// Touching counts as overlap. Distances are compared squared to avoid a root: spheres of radius 1
// and 2 lying 3 apart give 9 <= 9. Boxes are compared axis by axis, with no rotation.
bool Overlap(const Shape3& a, const Shape3& b) {
    if (a.sphere && b.sphere) {
        Vector3 d = a.center - b.center;
        float r = a.radius + b.radius;
        return Vector3::Dot(d, d) <= r * r;
    }
    if (a.sphere) return SquaredDistanceToBox(a.center, b) <= a.radius * a.radius;
    if (b.sphere) return SquaredDistanceToBox(b.center, a) <= b.radius * b.radius;
    Vector3 d = a.center - b.center;
    return std::fabs(d.x) <= a.half.x + b.half.x && std::fabs(d.y) <= a.half.y + b.half.y &&
           std::fabs(d.z) <= a.half.z + b.half.z;
}

// The midpoint of the two centres, not a point on a surface; swapping a and b gives the same
// point, so both objects are told the same place.
Vector3 ContactPoint(const Collider& a, const Collider& b) { return (a.worldCenter() + b.worldCenter()) * 0.5f; }

// ---- 2D shapes --------------------------------------------------------

struct Shape2 {
    Vector2 center;
    bool circle = false;
    float radius = 0;
    Vector2 half;
};

Shape2 ShapeOf(const Collider2D& c) {
    Shape2 s;
    s.center = c.worldCenter();
    if (auto* circle = dynamic_cast<const CircleCollider2D*>(&c)) {
        s.circle = true;
        s.radius = circle->worldRadius();
    } else if (auto* box = dynamic_cast<const BoxCollider2D*>(&c)) {
        s.half = box->worldHalfExtents();
    }
    return s;
}

// Clamping to 0 drops an axis on which p lies within the box: p = (3,0) against half extents 1 at
// the origin gives 2 * 2 + 0 = 4.
float SquaredDistanceToBox(Vector2 p, const Shape2& box) {
    float dx = std::max(0.0f, std::fabs(p.x - box.center.x) - box.half.x);
    float dy = std::max(0.0f, std::fabs(p.y - box.center.y) - box.half.y);
    return dx * dx + dy * dy;
}

bool Overlap(const Shape2& a, const Shape2& b) {
    if (a.circle && b.circle) {
        Vector2 d = a.center - b.center;
        float r = a.radius + b.radius;
        return d.x * d.x + d.y * d.y <= r * r;
    }
    if (a.circle) return SquaredDistanceToBox(a.center, b) <= a.radius * a.radius;
    if (b.circle) return SquaredDistanceToBox(b.center, a) <= b.radius * b.radius;
    Vector2 d = a.center - b.center;
    return std::fabs(d.x) <= a.half.x + b.half.x && std::fabs(d.y) <= a.half.y + b.half.y;
}

Vector2 ContactPoint(const Collider2D& a, const Collider2D& b) { return (a.worldCenter() + b.worldCenter()) * 0.5f; }

}  // namespace

namespace detail {

// Raises contact hooks on the enabled behaviours of an object.
class ContactDispatch {
public:
    // Calls the hooks on self's object and hands them other; Step calls it twice per event with
    // the roles swapped.
    static void RaiseOn(Collider& self, Collider& other, Phase phase, bool trigger) {
        GameObject& target = self.owner();
        if (trigger) {
            auto hook = phase == Phase::Enter  ? &Behaviour::OnTriggerEnter
                        : phase == Phase::Stay ? &Behaviour::OnTriggerStay
                                               : &Behaviour::OnTriggerExit;
            Raise<Collider>(target, hook, other, "OnTrigger");
            return;
        }
        // One record is passed by reference to all the behaviours of the target, so a change made
        // by one hook is seen by the next.
        Collision record{Ref<Collider>(&other), other.gameObject(), other.transform(), ContactPoint(self, other)};
        auto hook = phase == Phase::Enter  ? &Behaviour::OnCollisionEnter
                    : phase == Phase::Stay ? &Behaviour::OnCollisionStay
                                           : &Behaviour::OnCollisionExit;
        Raise<Collision>(target, hook, record, "OnCollision");
    }

    static void RaiseOn(Collider2D& self, Collider2D& other, Phase phase, bool trigger) {
        GameObject& target = self.owner();
        if (trigger) {
            auto hook = phase == Phase::Enter  ? &Behaviour::OnTriggerEnter2D
                        : phase == Phase::Stay ? &Behaviour::OnTriggerStay2D
                                               : &Behaviour::OnTriggerExit2D;
            Raise<Collider2D>(target, hook, other, "OnTrigger2D");
            return;
        }
        Collision2D record{Ref<Collider2D>(&other), Ref<Collider2D>(&self), other.gameObject(), other.transform(),
                           ContactPoint(self, other)};
        auto hook = phase == Phase::Enter  ? &Behaviour::OnCollisionEnter2D
                    : phase == Phase::Stay ? &Behaviour::OnCollisionStay2D
                                           : &Behaviour::OnCollisionExit2D;
        Raise<Collision2D>(target, hook, record, "OnCollision2D");
    }

private:
    template <class Argument>
    static void Raise(GameObject& target, void (Behaviour::*hook)(Argument&), Argument& argument, const char* name) {
        // A hook may destroy behaviours of this object: walk a snapshot.
        for (const auto& behaviour : target.GetComponents<Behaviour>()) {
            // Checked at each behaviour's turn, because an earlier hook of this walk may have
            // destroyed or disabled it.
            Behaviour* b = behaviour.Get();
            if (!b || !Usable(*b)) continue;
            try {
                (b->*hook)(argument);
            } catch (const std::exception& e) {
                Log::Exception(e, std::string(name) + " of " + b->GetType().name() + " on \"" + target.name() + "\"");
            }
        }
    }
};

}  // namespace detail

namespace {

using detail::ContactDispatch;

// The search keeps a collider that is enabled again from being listed twice; a doubled entry would
// overlap itself in Step and be reported as a contact.
template <class C>
void Track(Space<C>& space, C& collider) {
    Ref<C> ref(&collider);
    std::erase_if(space.colliders, [](const Ref<C>& c) { return c.IsNull(); });
    if (std::find(space.colliders.begin(), space.colliders.end(), ref) == space.colliders.end())
        space.colliders.push_back(ref);
}

// Ignores empty references, a collider paired with itself, and a pair already stored in either
// order, so one Remove undoes any number of calls.
template <class C>
void Inject(Space<C>& space, const Ref<C>& a, const Ref<C>& b) {
    if (!a || !b || a == b) return;
    for (const auto& [x, y] : space.injected)
        if ((x == a && y == b) || (x == b && y == a)) return;
    space.injected.emplace_back(a, b);
}

// The pair leaves contacts at the next step, which raises Exit unless the shapes themselves
// overlap.
template <class C>
void Remove(Space<C>& space, const Ref<C>& a, const Ref<C>& b) {
    std::erase_if(space.injected, [&](const auto& p) {
        return (p.first == a && p.second == b) || (p.first == b && p.second == a);
    });
}

struct Event {
    Phase phase;
    bool trigger;
};

template <class C>
void Step(Space<C>& space) {
    // Null entries must go first: the code below dereferences the remaining ones without a check.
    std::erase_if(space.colliders, [](const Ref<C>& c) { return c.IsNull(); });
    std::erase_if(space.injected, [](const auto& p) { return p.first.IsNull() || p.second.IsNull(); });
    std::vector<Ref<C>> usable;
    for (const auto& c : space.colliders)
        if (Usable(*c)) usable.push_back(c);

    std::vector<Contact<C>> now;
    // Keeps a pair that both overlaps and is injected from being raised twice. One trigger is
    // enough to make the whole pair a trigger pair.
    auto add = [&](const Ref<C>& a, const Ref<C>& b) {
        for (const auto& c : now)
            if (c.Same(a, b)) return;
        now.push_back({a, b, a->isTrigger || b->isTrigger});
    };
    // Starting j at i + 1 tests a pair once: three colliders give (0,1), (0,2) and (1,2).
    for (std::size_t i = 0; i < usable.size(); ++i) {
        auto shape = ShapeOf(*usable[i]);
        for (std::size_t j = i + 1; j < usable.size(); ++j)
            if (Overlap(shape, ShapeOf(*usable[j]))) add(usable[i], usable[j]);
    }
    for (const auto& [a, b] : space.injected)
        if (Usable(*a) && Usable(*b)) add(a, b);

    // Every event of the step is decided before any hook runs, so hooks
    // that move or destroy things change only the next step.
    std::vector<std::pair<Contact<C>, Event>> events;
    for (const auto& c : now) {
        bool known = std::any_of(space.contacts.begin(), space.contacts.end(),
                                 [&](const Contact<C>& old) { return old.Same(c.a, c.b); });
        events.push_back({c, {known ? Phase::Stay : Phase::Enter, c.trigger}});
    }
    // A pair that ended because a collider was disabled still gets its Exit; one with a destroyed
    // collider is dropped silently.
    for (const auto& old : space.contacts) {
        bool still = std::any_of(now.begin(), now.end(), [&](const Contact<C>& c) { return c.Same(old.a, old.b); });
        if (!still && old.a && old.b) events.push_back({old, {Phase::Exit, old.trigger}});
    }
    // Stored before the hooks run, so ContactCount called from a hook already reports this step.
    // events holds its own copies of the contacts.
    space.contacts = std::move(now);

    for (auto& [contact, event] : events) {
        if (C* a = contact.a.Get()) {
            if (C* b = contact.b.Get()) ContactDispatch::RaiseOn(*a, *b, event.phase, event.trigger);
        }
        // Both references are resolved again, since the hooks of the first side may have destroyed
        // either collider.
        if (C* b = contact.b.Get()) {
            if (C* a = contact.a.Get()) ContactDispatch::RaiseOn(*b, *a, event.phase, event.trigger);
        }
    }
}

// ---- ray casts --------------------------------------------------------

struct RayHit {
    float distance;
    Vector3 normal;
};

// Solves t * t + 2bt + c = 0, which needs dir to have length 1. From (0,0,-5) along +z to a unit
// sphere at the origin: c = 24, b = -5, disc = 1, so t = 4 and the normal is (0,0,-1).
std::optional<RayHit> RaySphere(Vector3 origin, Vector3 dir, const Shape3& s) {
    Vector3 m = origin - s.center;
    float c = Vector3::Dot(m, m) - s.radius * s.radius;
    if (c <= 0) return RayHit{0, -dir};
    float b = Vector3::Dot(m, dir);
    // The origin is outside here, so a ray heading away from the centre cannot meet the sphere.
    if (b > 0) return std::nullopt;
    float disc = b * b - c;
    if (disc < 0) return std::nullopt;
    float t = -b - std::sqrt(disc);
    Vector3 point = origin + dir * t;
    return RayHit{t, (point - s.center).normalized()};
}

// Narrows the range tMin..tMax by the slab of each axis. From (-5,0,0) along +x to a box at the
// origin with half extents 1, x gives 4..6, so the hit is at 4 with normal (-1,0,0).
std::optional<RayHit> RayBox(Vector3 origin, Vector3 dir, const Shape3& s) {
    float tMin = 0, tMax = std::numeric_limits<float>::infinity();
    int entryAxis = -1;
    float entrySign = 0;
    const float o[] = {origin.x, origin.y, origin.z};
    const float d[] = {dir.x, dir.y, dir.z};
    const float c[] = {s.center.x, s.center.y, s.center.z};
    const float h[] = {s.half.x, s.half.y, s.half.z};
    for (int i = 0; i < 3; ++i) {
        float lo = c[i] - h[i], hi = c[i] + h[i];
        // Parallel to this slab, the ray is within it for its whole length or never; dividing by
        // d[i] would be meaningless.
        if (std::fabs(d[i]) < 1e-12f) {
            if (o[i] < lo || o[i] > hi) return std::nullopt;
            continue;
        }
        float t1 = (lo - o[i]) / d[i], t2 = (hi - o[i]) / d[i];
        // Entering through the low face gives a normal towards minus; the swap means the ray runs
        // the other way and enters through the high face.
        float sign = -1;
        if (t1 > t2) {
            std::swap(t1, t2);
            sign = 1;
        }
        if (t1 > tMin) {
            tMin = t1;
            entryAxis = i;
            entrySign = sign;
        }
        // A box behind the origin has a negative t2, which pulls tMax below the starting tMin of
        // 0.
        tMax = std::min(tMax, t2);
        if (tMin > tMax) return std::nullopt;
    }
    // No slab was entered after distance 0, so the origin is already in the box.
    if (entryAxis < 0) return RayHit{0, -dir};
    Vector3 normal = entryAxis == 0 ? Vector3(entrySign, 0, 0)
                     : entryAxis == 1 ? Vector3(0, entrySign, 0)
                                      : Vector3(0, 0, entrySign);
    return RayHit{tMin, normal};
}

}  // namespace

std::optional<RaycastHit> Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask) {
    if (direction.magnitude() <= 0) return std::nullopt;
    Vector3 dir = direction.normalized();
    std::optional<RaycastHit> best;
    for (const auto& ref : S().space3D.colliders) {
        Collider* c = ref.Get();
        // Null references can occur here, as the list is purged in Track and Step, not when a
        // collider dies.
        if (!c || !Usable(*c)) continue;
        const int layer = c->owner().layer();
        // The range check keeps the shift defined. Layer 3 tests bit value 8; the default mask -1
        // has all 32 bits set.
        if (layer < 0 || layer > 31 || !(static_cast<unsigned>(layerMask) & (1u << layer))) continue;
        Shape3 shape = ShapeOf(*c);
        auto hit = shape.sphere ? RaySphere(origin, dir, shape) : RayBox(origin, dir, shape);
        // A hit exactly at maxDistance counts, and of two equally near colliders the one tracked
        // first wins.
        if (!hit || hit->distance > maxDistance || (best && best->distance <= hit->distance)) continue;
        best = RaycastHit{ref, origin + dir * hit->distance, hit->normal, hit->distance};
    }
    return best;
}

void Physics::InjectContact(const Ref<Collider>& a, const Ref<Collider>& b) { Inject(S().space3D, a, b); }
void Physics::RemoveContact(const Ref<Collider>& a, const Ref<Collider>& b) { Remove(S().space3D, a, b); }
void Physics::InjectContact2D(const Ref<Collider2D>& a, const Ref<Collider2D>& b) { Inject(S().space2D, a, b); }
void Physics::RemoveContact2D(const Ref<Collider2D>& a, const Ref<Collider2D>& b) { Remove(S().space2D, a, b); }

int Physics::ContactCount() {
    return static_cast<int>(S().space3D.contacts.size() + S().space2D.contacts.size());
}

namespace detail {

// The 3D hooks have all run before the 2D pairs are tested, so 2D contacts already reflect what
// those hooks changed.
void RunPhysicsStep() {
    Step(S().space3D);
    Step(S().space2D);
}

// Raises no Exit for the contacts it forgets; a pair tracked again afterwards starts with Enter.
void ResetPhysics() { S() = State{}; }

void TrackCollider(Collider& collider) { Track(S().space3D, collider); }
void TrackCollider(Collider2D& collider) { Track(S().space2D, collider); }

}  // namespace detail
}  // namespace engine
