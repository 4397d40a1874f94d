/*
 * Checks materials and the shaders they name while the engine runs: lookup by name, independent
 * copies, and references whose object has gone away. Shaders live in a registry until they are
 * unregistered, whereas materials and textures belong to whoever holds the owning pointer. The
 * tests drop an owner and then look at what the remaining references report.
 */
#include <gtest/gtest.h>

#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/Shader.h"
#include "engine/bundle/Material.h"
#include "engine/ui/Image.h"

namespace engine {
namespace {

TEST(MaterialRuntimeTest, ShadersAreFoundByNameWhileRegistered) {
    EngineTestScope scope;
    EXPECT_TRUE(Shader::Find("Shaders/UI/UI-Default"));
    EXPECT_FALSE(Shader::Find("Custom/UI-Gray"));
    auto gray = Shader::Register("Custom/UI-Gray");
    // Registering a name twice returns the existing shader, so references taken earlier stay equal
    // to it.
    EXPECT_EQ(Shader::Register("Custom/UI-Gray"), gray);
    EXPECT_EQ(Shader::Find("Custom/UI-Gray"), gray);
    auto material = Material::Create(gray);
    // Unregistering destroys the shader. The material loses the reference but keeps the name.
    Shader::Unregister("Custom/UI-Gray");
    EXPECT_TRUE(gray.IsDestroyed());
    EXPECT_FALSE(material->shader());
    EXPECT_EQ(material->shaderName(), "Custom/UI-Gray");
    Shader::Unregister(Shader::kUIDefault);
    EXPECT_TRUE(Shader::Find(Shader::kUIDefault)) << "the built-in stays";
    // A destroyed shader cannot be used for a new material, although the reference itself still
    // exists.
    EXPECT_THROW(Material::Create(gray), std::invalid_argument);
}

TEST(MaterialRuntimeTest, CopiesCarryEveryValueAndChangeOnTheirOwn) {
    EngineTestScope scope;
    auto material = Material::Create(Shader::Find(Shader::kUIDefault));
    auto texture = std::make_shared<Texture2D>("noise", ImageSize{4, 4});
    material->SetFloat("_Speed", 2.5f);
    material->SetColor("_Color", {1, 0, 0, 1});
    material->SetVector("_Offset", {1, 2, 3, 4});
    // The material holds a reference only. The shared pointer remains the owner, which the end of
    // this test relies on.
    material->SetTexture("_MainTex", Ref<Texture2D>(texture.get()));
    material->EnableKeyword("GRAY_ON");
    // Enabling a keyword twice must list it once.
    material->EnableKeyword("GRAY_ON");
    material->SetRenderQueue(3000);

    auto copy = Material::Copy(*material);
    // These changes come after the copy, so the original must keep 2.5 and its keyword.
    copy->SetFloat("_Speed", 1);
    copy->DisableKeyword("GRAY_ON");
    EXPECT_FLOAT_EQ(material->GetFloat("_Speed"), 2.5f);
    EXPECT_FLOAT_EQ(copy->GetFloat("_Speed"), 1);
    EXPECT_EQ(copy->GetColor("_Color"), Color(1, 0, 0, 1));
    EXPECT_EQ(copy->GetVector("_Offset"), Vector4(1, 2, 3, 4));
    EXPECT_EQ(copy->GetTextureName("_MainTex"), "noise");
    EXPECT_EQ(copy->renderQueue(), 3000);
    EXPECT_EQ(material->shaderKeywords(), std::vector<std::string>{"GRAY_ON"});
    EXPECT_TRUE(copy->shaderKeywords().empty());
    EXPECT_FLOAT_EQ(copy->GetFloat("_Color"), 0) << "a value of another kind reads as zero";
    // A missing name reads as a default colour and does not throw.
    EXPECT_EQ(copy->GetColor("_Missing"), Color());

    // With its owner gone the texture reads as empty in the copy too, and so does its name.
    texture.reset();
    EXPECT_FALSE(copy->GetTexture("_MainTex"));
    EXPECT_EQ(copy->GetTextureName("_MainTex"), "");
}

TEST(MaterialRuntimeTest, AGraphicsMaterialReadsAsDestroyedOnceItsMakerLetsGo) {
    EngineTestScope scope;
    auto image = GameObject::CreateUI("Icon")->AddComponent<Image>();
    EXPECT_EQ(image->material(), Graphic::defaultMaterial());
    EXPECT_EQ(image->material()->shaderName(), "Shaders/UI/UI-Default");
    auto owned = Material::Create(Shader::Find(Shader::kUIDefault));
    image->SetMaterial(Ref<Material>(owned.get()));
    EXPECT_EQ(image->material().Get(), owned.get());
    // The image still refers to the destroyed material, but material() answers with the default
    // one, so drawing code gets a usable material.
    owned.reset();
    EXPECT_TRUE(image->materialRef().IsDestroyed());
    EXPECT_EQ(image->material(), Graphic::defaultMaterial());
}

}  // namespace
}  // namespace engine
