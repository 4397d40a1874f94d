/*
 * Checks that a handle tells whether its token still lives, even when new tokens have replaced the
 * old ones: handles are collected over several generations, and those of dead tokens must stay
 * dead.
 */
#include "tasks/LifeToken.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace tideshell {
namespace {

TEST(LifeToken, HandlesDieWithTheirTokenAndAReusedSlotRevivesNone) {
    EXPECT_FALSE(LifeToken::Handle().Alive());
    std::vector<LifeToken::Handle> dead;
    {
        std::vector<std::unique_ptr<LifeToken>> tokens;
        for (int k = 0; k < 8; ++k) tokens.push_back(std::make_unique<LifeToken>());
        for (auto& token : tokens) {
            EXPECT_TRUE(token->Watch().Alive());
            dead.push_back(token->Watch());
        }
        // Owners die and new ones take their slots, several times over.
        for (int round = 0; round < 3; ++round) {
            // All eight tokens go before new ones are made, so freed slots are there to be reused.
            // By the end 8 + 3 * 8 = 32 handles have been gathered.
            for (auto& token : tokens) token.reset();
            for (const auto& handle : dead) EXPECT_FALSE(handle.Alive());
            for (auto& token : tokens) token = std::make_unique<LifeToken>();
            for (const auto& handle : dead) EXPECT_FALSE(handle.Alive());
            for (auto& token : tokens) {
                EXPECT_TRUE(token->Watch().Alive());
                dead.push_back(token->Watch());
            }
        }
    }
    for (const auto& handle : dead) EXPECT_FALSE(handle.Alive());
}

}  // namespace
}  // namespace tideshell
