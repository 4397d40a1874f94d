/*
 * Finds the colliders in contact once per step, raises enter, stay and exit hooks for them, and
 * answers ray casts. The 3D and 2D halves share the templates Track, Inject, Remove and Step, and
 * differ in the ShapeOf, Overlap and RaiseOn overloads that Step picks. All state sits in one
 * static State: tracked colliders, injected pairs, and the contacts of the last step, against
 * which the next step compares. A collider must be tracked before Step tests its shape or Raycast
 * sees it; injected pairs bypass both tracking and shape tests. Handles are weak, so destroyed
 * colliders are dropped or skipped before use.
 */
#include "engine/Physics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Transform.h"

namespace engine {
namespace {

enum class Phase { Enter, Stay, Exit };

// An unordered pair: Same accepts both (a, b) and (b, a), because the order depends on list
// positions and on how the pair was injected.
template <class C>
struct Contact {
    Ref<C> a, b;
    // Kept from the step that found the pair, so Exit raises the same family of hooks even if
    // isTrigger has changed since.
    bool trigger = false;
    bool Same(const Ref<C>& x, const Ref<C>& y) const { return (a == x && b == y) || (a == y && b == x); }
};

template <class C>
struct Space {
    // Disabled colliders may stay listed: Step and Raycast filter with Usable, so disabling one
    // needs no removal here.
    std::vector<Ref<C>> colliders;
    // A pair stays until Remove or until one side is destroyed; a disabled side only suspends it.
    std::vector<std::pair<Ref<C>, Ref<C>>> injected;
    std::vector<Contact<C>> contacts;
};

struct State {
    Space<Collider> space3D;
    Space<Collider2D> space2D;
};

State& S() {
    static State state;
    return state;
}

// An object waiting for its teardown is still reachable through a Ref, so pending destruction is
// tested separately, on both the component and its owner.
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

// A collider that is neither sphere nor box keeps zero half extents, so the overlap tests treat it
// as a point at its centre.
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

// Sums the squared excess beyond the half extent on each axis; an axis on which p lies within the
// box adds nothing. With half extents of 1 and p offset by (4, 5, 0) the excesses are 3 and 4,
// giving 25, so a sphere of radius 5 just touches.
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

// Squares are compared to avoid a root, and the comparisons include equality, so shapes that
// merely touch are in contact.
bool Overlap(const Shape3& a, const Shape3& b) {
    if (a.sphere && b.sphere) {
        Vector3 d = a.center - b.center;
        float r = a.radius + b.radius;
        return Vector3::Dot(d, d) <= r * r;
    }
    if (a.sphere) return SquaredDistanceToBox(a.center, b) <= a.radius * a.radius;
    if (b.sphere) return SquaredDistanceToBox(b.center, a) <= b.radius * b.radius;
    // Two boxes are compared along the world axes, with no rotation applied here: half extents 1
    // and 2 on an axis meet when the centres are at most 3 apart.
    Vector3 d = a.center - b.center;
    return std::fabs(d.x) <= a.half.x + b.half.x && std::fabs(d.y) <= a.half.y + b.half.y &&
           std::fabs(d.z) <= a.half.z + b.half.z;
}

// The midpoint of the two centres, not a point on either surface: centres at x = 0 and x = 4 give
// x = 2 whatever the sizes.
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

// Clamping at zero does the work of the sign test in the 3D version: inside the box's span an axis
// contributes nothing.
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
    // Informs one side only; Step calls it twice with the roles swapped. Trigger hooks receive the
    // other collider itself, collision hooks a record describing the other object.
    static void RaiseOn(Collider& self, Collider& other, Phase phase, bool trigger) {
        GameObject& target = self.owner();
        if (trigger) {
            auto hook = phase == Phase::Enter  ? &Behaviour::OnTriggerEnter
                        : phase == Phase::Stay ? &Behaviour::OnTriggerStay
                                               : &Behaviour::OnTriggerExit;
            Raise<Collider>(target, hook, other, "OnTrigger");
            return;
        }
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
            // Tested again for each behaviour, since an earlier hook in this loop may have
            // disabled or destroyed this one or its object.
            Behaviour* b = behaviour.Get();
            if (!b || !Usable(*b)) continue;
            // A throwing hook is logged and the loop goes on, so the remaining behaviours and
            // pairs still get their events.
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

// The collider must already be owned by a shared_ptr, or its Ref counts as destroyed and the next
// purge drops it. The search keeps a collider that is enabled repeatedly from being listed twice,
// which would pair it with itself.
template <class C>
void Track(Space<C>& space, C& collider) {
    Ref<C> ref(&collider);
    std::erase_if(space.colliders, [](const Ref<C>& c) { return c.IsNull(); });
    if (std::find(space.colliders.begin(), space.colliders.end(), ref) == space.colliders.end())
        space.colliders.push_back(ref);
}

template <class C>
void Inject(Space<C>& space, const Ref<C>& a, const Ref<C>& b) {
    // Empty or destroyed handles and a collider paired with itself are ignored without an error.
    if (!a || !b || a == b) return;
    for (const auto& [x, y] : space.injected)
        if ((x == a && y == b) || (x == b && y == a)) return;
    space.injected.emplace_back(a, b);
}

// Only withdraws the injection. The next Step raises Exit, unless the shapes overlap anyway and
// the pair goes on as Stay.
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

// Works in a fixed order: purge dead handles, collect the current pairs, compare them with the
// previous step's, store them, then run the hooks.
template <class C>
void Step(Space<C>& space) {
    std::erase_if(space.colliders, [](const Ref<C>& c) { return c.IsNull(); });
    // Must precede the loop over injected pairs below, where dereferencing a destroyed handle
    // would throw.
    std::erase_if(space.injected, [](const auto& p) { return p.first.IsNull() || p.second.IsNull(); });
    std::vector<Ref<C>> usable;
    for (const auto& c : space.colliders)
        if (Usable(*c)) usable.push_back(c);

    std::vector<Contact<C>> now;
    // A pair that both overlaps and is injected is recorded once, so its hooks run once per step.
    // Either collider being a trigger makes the whole pair a trigger pair.
    auto add = [&](const Ref<C>& a, const Ref<C>& b) {
        for (const auto& c : now)
            if (c.Same(a, b)) return;
        now.push_back({a, b, a->isTrigger || b->isTrigger});
    };
    // Starting j at i + 1 tests each unordered pair once and never a collider against itself: 4
    // usable colliders take 6 tests.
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
    // A collider that was disabled or moved away still exists, so its pair gets Exit; a pair with
    // a destroyed side disappears silently.
    for (const auto& old : space.contacts) {
        bool still = std::any_of(now.begin(), now.end(), [&](const Contact<C>& c) { return c.Same(old.a, old.b); });
        if (!still && old.a && old.b) events.push_back({old, {Phase::Exit, old.trigger}});
    }
    // Stored before the hooks run, so ContactCount called from a hook already reports this step.
    space.contacts = std::move(now);

    // Both handles are resolved again before each side is informed, because a hook run for an
    // earlier event or for the first side may have led to a teardown.
    for (auto& [contact, event] : events) {
        if (C* a = contact.a.Get()) {
            if (C* b = contact.b.Get()) ContactDispatch::RaiseOn(*a, *b, event.phase, event.trigger);
        }
        if (C* b = contact.b.Get()) {
            if (C* a = contact.a.Get()) ContactDispatch::RaiseOn(*b, *a, event.phase, event.trigger);
        }
    }
}

// ---- ray casts --------------------------------------------------------

struct Entry {
    float distance;
    Vector3 normal;
};

// Where the ray (origin + t * direction) enters the box [low, high], with
// the face's normal; nothing for a miss or a start inside.
std::optional<Entry> EnterBox(Vector3 origin, Vector3 direction, Vector3 low, Vector3 high) {
    // On each axis the ray is between the two faces for an interval of t, and it is inside the box
    // where all intervals overlap: from the largest entry to the smallest exit. Intervals [2, 6]
    // and [3, 9] give entry 3 and exit 6, a hit; [2, 6] and [7, 9] give 7 and 6, a miss.
    float enter = -std::numeric_limits<float>::infinity();
    float leave = std::numeric_limits<float>::infinity();
    Vector3 normal;
    const float o[3] = {origin.x, origin.y, origin.z}, d[3] = {direction.x, direction.y, direction.z};
    const float lo[3] = {low.x, low.y, low.z}, hi[3] = {high.x, high.y, high.z};
    for (int axis = 0; axis < 3; ++axis) {
        // A ray parallel to this pair of faces would divide by almost zero. It either misses for
        // good or is unconstrained by this axis.
        if (std::fabs(d[axis]) < 1e-12f) {
            if (o[axis] < lo[axis] || o[axis] > hi[axis]) return std::nullopt;
            continue;
        }
        float t0 = (lo[axis] - o[axis]) / d[axis], t1 = (hi[axis] - o[axis]) / d[axis];
        // Moving in the positive direction the ray meets the low face first, whose outward normal
        // is negative; a negative direction swaps the two.
        float side = -1;
        if (t0 > t1) {
            std::swap(t0, t1);
            side = 1;
        }
        if (t0 > enter) {
            enter = t0;
            normal = axis == 0 ? Vector3(side, 0, 0) : axis == 1 ? Vector3(0, side, 0) : Vector3(0, 0, side);
        }
        leave = std::min(leave, t1);
    }
    // A negative entry means the box is behind the origin or the origin is inside. A zero
    // direction ends here too, as enter is still minus infinity.
    if (enter > leave || enter < 0) return std::nullopt;
    return Entry{enter, normal};
}

std::optional<Entry> EnterShape(const Ray& ray, const Collider& collider) {
    if (auto* box = dynamic_cast<const BoxCollider*>(&collider)) {
        // In the box's space the ray keeps its parameter: t counts world units.
        const Transform& t = collider.owner().transformRef();
        // The local direction must not be normalized. With x scaled by 2, a ray from x = -5 along
        // +x becomes origin -2.5 and direction 0.5; it meets the face at -0.5 at t = 4, just as it
        // meets the world face at -1.
        const Matrix4x4 toLocal = t.worldToLocalMatrix();
        const Vector3 half = box->size * 0.5f;
        auto entry = EnterBox(toLocal.MultiplyPoint3x4(ray.origin), toLocal.MultiplyVector(ray.direction),
                              box->center - half, box->center + half);
        // The local normal lies along one of the box's own axes, so rotation alone carries it to
        // world space.
        if (entry) entry->normal = (t.rotation() * entry->normal).normalized();
        return entry;
    }
    if (auto* sphere = dynamic_cast<const SphereCollider*>(&collider)) {
        const Vector3 center = sphere->worldCenter();
        const float radius = sphere->worldRadius();
        const Vector3 m = ray.origin - center;
        // Solves |m + t * direction| = radius with the squared term's factor taken as 1, so the
        // direction must have unit length. From 5 units before the centre of a sphere of radius 1,
        // c = 24 and b = -5, disc = 1 and t = 4.
        const float c = Vector3::Dot(m, m) - radius * radius;
        const float b = Vector3::Dot(m, ray.direction);
        // Rejects an origin inside or on the sphere, and a ray that starts outside and heads away
        // from it.
        if (c <= 0 || b > 0) return std::nullopt;
        const float disc = b * b - c;
        if (disc < 0) return std::nullopt;
        const float t = -b - std::sqrt(disc);
        return Entry{t, (ray.GetPoint(t) - center).normalized()};
    }
    return std::nullopt;
}

}  // namespace

// Scans every tracked collider and keeps the nearest entry. On a miss hit is left untouched, so
// read it only when the result is true.
bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) {
    bool found = false;
    for (const auto& ref : S().space3D.colliders) {
        Collider* c = ref.Get();
        if (!c || !Usable(*c)) continue;
        const int layer = c->owner().layer();
        // The range test keeps the shift defined, and the unsigned operands let layer 31 use the
        // top bit; the default mask of -1 has all 32 bits set.
        if (layer < 0 || layer > 31 || !(static_cast<unsigned>(layerMask) & (1u << layer))) continue;
        auto entry = EnterShape(ray, *c);
        // At equal distances the collider tracked earlier wins.
        if (!entry || entry->distance > maxDistance || (found && entry->distance >= hit.distance)) continue;
        hit = {ref, c->transform(), ray.GetPoint(entry->distance), entry->normal, entry->distance};
        found = true;
    }
    return found;
}

void Physics::InjectContact(const Ref<Collider>& a, const Ref<Collider>& b) { Inject(S().space3D, a, b); }
void Physics::RemoveContact(const Ref<Collider>& a, const Ref<Collider>& b) { Remove(S().space3D, a, b); }
void Physics::InjectContact2D(const Ref<Collider2D>& a, const Ref<Collider2D>& b) { Inject(S().space2D, a, b); }
void Physics::RemoveContact2D(const Ref<Collider2D>& a, const Ref<Collider2D>& b) { Remove(S().space2D, a, b); }

int Physics::ContactCount() {
    return static_cast<int>(S().space3D.contacts.size() + S().space2D.contacts.size());
}

namespace detail {

// The 3D step, hooks included, completes before the 2D pairs are collected.
void RunPhysicsStep() {
    Step(S().space3D);
    Step(S().space2D);
}

// Contacts are forgotten without Exit hooks, so a pair found again afterwards starts with Enter.
void ResetPhysics() { S() = State{}; }

void TrackCollider(Collider& collider) { Track(S().space3D, collider); }
void TrackCollider(Collider2D& collider) { Track(S().space2D, collider); }

}  // namespace detail
}  // namespace engine
