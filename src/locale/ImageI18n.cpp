/*
 * Puts the active language's name into resourceKey, asks one shared loader for the sprite of that
 * name and hands it to the components on the same object. This happens in Start and again on each
 * RefreshImage call, so the loader has to be installed before either.
 */
#include "locale/ImageI18n.h"

#include "basic/CompositeFormat.h"
#include "engine/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/SpriteRenderer.h"
#include "locale/LocaleSelector.h"

namespace tideshell {
namespace {

ImageI18n::SpriteLoader& Loader() {
    static ImageI18n::SpriteLoader loader;
    return loader;
}

}  // namespace

void ImageI18n::SetSpriteLoader(SpriteLoader loader) { Loader() = std::move(loader); }

void ImageI18n::DescribeType(engine::ComponentTypeBuilder<ImageI18n>& type) {
    type.Field("resourceKey", &ImageI18n::resourceKey);
}

void ImageI18n::Start() { RefreshImage(); }

void ImageI18n::RefreshImage() {
    if (resourceKey.empty() || !Loader()) return;
    std::string name = CompositeFormat::Format(
        resourceKey, FormatArgs{std::string(LanguageName(LocaleSelector::CurrentLanguage()))});
    engine::SpritePtr sprite = Loader()(name);
    if (!sprite) return;
    if (auto image = GetComponent<engine::Image>()) {
        // The sprite goes in first because the native size is taken from it.
        image->SetSprite(sprite);
        image->SetNativeSize();
    }
    if (auto renderer = GetComponent<engine::SpriteRenderer>()) renderer->SetSprite(sprite);
}

}  // namespace tideshell
