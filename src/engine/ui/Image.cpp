/*
 * Fits an image's rectangle to its sprite, closing the anchor span first because size delta is
 * relative to it.
 */
#include "engine/ui/Image.h"

#include "engine/GameObject.h"
#include "engine/RectTransform.h"

namespace engine {

void Image::SetNativeSize() {
    if (!sprite_) return;
    auto rect = transform().As<RectTransform>();
    if (!rect) return;
    rect->SetAnchorMax(rect->anchorMin());
    rect->SetSizeDelta(sprite_->size());
}

}  // namespace engine
