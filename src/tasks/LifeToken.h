#pragma once
// LifeToken: tells a main-thread callback whether the object that made it is
// still alive, with plain loads and no atomics. A weak pointer says the same
// at the cost of an atomic increment when a callback is made and a decrement
// when it is dropped: what every timer of a connection or a window paid.
//
// The owner keeps a LifeToken as a member; Watch gives a Handle, eight
// trivially copyable bytes, that is Alive until the token is destroyed. A
// dead token's slot is reused under a new generation, so an old handle never
// takes a later owner for its own (unless one slot were reused 2^32 times
// while the handle waited).
//
// Thread: main thread only, tokens and handles alike.
#include <cstdint>
#include <vector>

namespace tideshell {

class LifeToken {
public:
    class Handle {
    public:
        // A handle that is never alive.
        Handle() = default;
        bool Alive() const { return generation_ != 0 && (*generations_)[index_] == generation_; }

    private:
        friend class LifeToken;
        Handle(std::uint32_t index, std::uint32_t generation) : index_(index), generation_(generation) {}
        std::uint32_t index_ = 0;
        std::uint32_t generation_ = 0;  // 0: never alive
    };

    LifeToken();
    ~LifeToken();
    LifeToken(const LifeToken&) = delete;
    LifeToken& operator=(const LifeToken&) = delete;

    Handle Watch() const { return Handle(index_, (*generations_)[index_]); }

private:
    // The current generation of every slot, never destroyed: handles may be
    // asked after the static destructors ran. Made by the first token.
    static inline std::vector<std::uint32_t>* generations_ = nullptr;
    std::uint32_t index_;
};

}  // namespace tideshell
