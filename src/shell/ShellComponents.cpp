/*
 * Gathers the component types into one list by calling StaticType() on each class, the engine's
 * first and then the shell's. The includes above the function are part of the mechanism, since a
 * class must be complete before its static member can be called. One header may serve several
 * entries: RestartGameComponent.h supplies both RestartGameComponent and RestartLauncher. The
 * function keeps no state of its own, so what a call does beyond building the list happens inside
 * the StaticType() calls.
 */
#include "shell/ShellComponents.h"

#include "assets/LiveEff.h"
#include "assets/ObjectPoolManager.h"
#include "audio/AudioManager.h"
#include "core/CoroutineController.h"
#include "effects/CRawImage.h"
#include "effects/CameraShake.h"
#include "effects/FadeOutForTime.h"
#include "effects/GyroControl.h"
#include "effects/MeshDeep.h"
#include "effects/MyGradient.h"
#include "effects/PlayerLightCommandBuffer.h"
#include "effects/PlayerLightControl.h"
#include "effects/SelfDestroyers.h"
#include "effects/ShaderEmissionTween.h"
#include "effects/SpinWheel.h"
#include "effects/SyncGameObject.h"
#include "effects/SystemBaseItem.h"
#include "effects/UVMove.h"
#include "engine/Camera.h"
#include "engine/Collider.h"
#include "engine/Component.h"
#include "engine/RectTransform.h"
#include "engine/Rigidbody.h"
#include "engine/Transform.h"
#include "engine/animation/Animator.h"
#include "engine/animation/SimpleAnimation.h"
#include "engine/animation/SkeletonAnimation.h"
#include "engine/animation/SkeletonGraphic.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleEffectPackage.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/tween/TweenAnimation.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Controls.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/MeshEffect.h"
#include "engine/ui/RichText.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Shadow.h"
#include "engine/ui/Slider.h"
#include "engine/ui/SpriteRenderer.h"
#include "engine/ui/Text.h"
#include "locale/ImageI18n.h"
#include "locale/TextI18n.h"
#include "lua/LuaManager.h"
#include "shell/GameController.h"
#include "shell/HotUpdateWnd.h"
#include "shell/LogCat.h"
#include "shell/OpeningAnimation.h"
#include "shell/RestartGameComponent.h"
#include "ui/AnimPlayer.h"
#include "ui/ButtonClickAnim.h"
#include "ui/CSpriteAnimation.h"
#include "ui/CSubFrame.h"
#include "ui/CViewPopUP.h"
#include "ui/CannoAnimation.h"
#include "ui/EffectWatcher.h"
#include "ui/EventTriggerListener.h"
#include "ui/FpsDisplayState.h"
#include "ui/HoleImage.h"
#include "ui/ItemScrollView.h"
#include "ui/LongPress.h"
#include "ui/LuaBehaviour.h"
#include "ui/LuaWnd.h"
#include "ui/MonoEvent.h"
#include "ui/NotchFit.h"
#include "ui/PageView.h"
#include "ui/ParabolaPath.h"
#include "ui/ScreenAdapters.h"
#include "ui/ToggleHelper.h"
#include "ui/UGUIDrag.h"
#include "ui/UGUIDrop.h"
#include "ui/UIDepth.h"
#include "ui/UIHintMessage.h"
#include "ui/UIMeshRenderer.h"
#include "ui/UIMessageBox.h"
#include "ui/SceneModel.h"
#include "ui/UIModelDrag.h"
#include "ui/UITouchPass.h"
#include "ui/UIWaiting.h"
#include "ui/UIWnd.h"
#include "ui/UUICenterOnChild.h"

namespace tideshell {

// Each call builds a new vector, but the vector owns nothing: its elements are the addresses of
// the type objects that StaticType() refers to, so a caller may discard or reorder its copy freely
// and must not delete what the elements point to. A new component needs two edits here, its
// include and its entry. Forgetting the entry still compiles, and the gap may show only when a
// template names the type and the lookup fails. Base types such as engine::Behaviour have entries
// of their own beside types derived from them, such as OpeningAnimation.
std::vector<const engine::ComponentType*> RegisterShellComponents() {
    // The elements of a braced list are evaluated from left to right, so the StaticType() calls
    // run in the written order: engine::Animator first, UVMove last, and the whole engine block
    // before the shell block. The result keeps that order. Nothing filters duplicates, so a class
    // entered twice would appear twice in the answer. The alphabetical order within a block is
    // only approximate and serves the reader; the code does not search the list or depend on its
    // sorting.
    return {
        // engine
        &engine::Animator::StaticType(),
        &engine::AudioListener::StaticType(),
        &engine::AudioSource::StaticType(),
        &engine::Behaviour::StaticType(),
        &engine::BaseMeshEffect::StaticType(),
        &engine::BoxCollider::StaticType(),
        &engine::BoxCollider2D::StaticType(),
        &engine::Button::StaticType(),
        &engine::Camera::StaticType(),
        &engine::Canvas::StaticType(),
        &engine::CanvasGroup::StaticType(),
        &engine::CanvasScaler::StaticType(),
        &engine::CircleCollider2D::StaticType(),
        &engine::Collider::StaticType(),
        &engine::Collider2D::StaticType(),
        &engine::EventSystem::StaticType(),
        &engine::EventTrigger::StaticType(),
        &engine::Graphic::StaticType(),
        &engine::GraphicRaycaster::StaticType(),
        &engine::Image::StaticType(),
        &engine::InputField::StaticType(),
        &engine::LineRenderer::StaticType(),
        &engine::Light::StaticType(),
        &engine::LoopScrollRect::StaticType(),
        &engine::MeshFilter::StaticType(),
        &engine::MeshRenderer::StaticType(),
        &engine::Outline::StaticType(),
        &engine::ParticleDelayActivation::StaticType(),
        &engine::ParticleEffectAnimation::StaticType(),
        &engine::ParticleSystem::StaticType(),
        &engine::RawImage::StaticType(),
        &engine::RectTransform::StaticType(),
        &engine::Renderer::StaticType(),
        &engine::RichText::StaticType(),
        &engine::Rigidbody::StaticType(),
        &engine::ScrollRect::StaticType(),
        &engine::Scrollbar::StaticType(),
        &engine::Shadow::StaticType(),
        &engine::SimpleAnimation::StaticType(),
        &engine::SimpleAnimationProxy::StaticType(),
        &engine::SkeletonAnimation::StaticType(),
        &engine::SkeletonGraphic::StaticType(),
        &engine::Slider::StaticType(),
        &engine::SphereCollider::StaticType(),
        &engine::SpriteRenderer::StaticType(),
        &engine::Text::StaticType(),
        &engine::Toggle::StaticType(),
        &engine::ToggleGroup::StaticType(),
        &engine::Transform::StaticType(),
        &engine::TweenAnimation::StaticType(),
        // shell
        &AdapterCanvasResolution::StaticType(),
        &AdapterNoBorderScale::StaticType(),
        &AnimPlayer::StaticType(),
        &AudioManager::StaticType(),
        &BackgroundAutoAdapt::StaticType(),
        &ButtonClickAnim::StaticType(),
        &CRawImage::StaticType(),
        &CSubFrame::StaticType(),
        &CSpriteAnimation::StaticType(),
        &CViewPopUP::StaticType(),
        &CameraShake::StaticType(),
        &CannoAnimation::StaticType(),
        &CoroutineController::StaticType(),
        &DelayDestroySelf::StaticType(),
        &DestroyForTime::StaticType(),
        &EffectWatcher::StaticType(),
        &EventTriggerListener::StaticType(),
        &FadeOutForTime::StaticType(),
        &FpsDisplayState::StaticType(),
        &GameController::StaticType(),
        &GyroControl::StaticType(),
        &HoleImage::StaticType(),
        &HotUpdateWnd::StaticType(),
        &ImageI18n::StaticType(),
        &ItemScrollView::StaticType(),
        &LiveEff::StaticType(),
        &LogCat::StaticType(),
        &LongPress::StaticType(),
        &LuaBehaviour::StaticType(),
        &LuaManager::StaticType(),
        &LuaWnd::StaticType(),
        &MeshDeep::StaticType(),
        &MonoCustumVar::StaticType(),
        &MonoEvent::StaticType(),
        &MyGradient::StaticType(),
        &NotchFit::StaticType(),
        &ObjectPoolManager::StaticType(),
        &OpeningAnimation::StaticType(),
        &PageView::StaticType(),
        &ParabolaPathUtils::StaticType(),
        &PlayerLightCommandBuffer::StaticType(),
        &PlayerLightControl::StaticType(),
        &RestartGameComponent::StaticType(),
        &RestartLauncher::StaticType(),
        &SceneModel::StaticType(),
        &ShaderEmissionTween::StaticType(),
        &SpinWheel::StaticType(),
        &SyncGameObject::StaticType(),
        &SystemBaseItem::StaticType(),
        &SystemTextItem::StaticType(),
        &TextI18n::StaticType(),
        &ToggleHelper::StaticType(),
        &UGUIDrag::StaticType(),
        &UGUIDrop::StaticType(),
        &UIDepth::StaticType(),
        &UIHintMessage::StaticType(),
        &UIMeshRenderer::StaticType(),
        &UIMessageBox::StaticType(),
        &UIModelDrag::StaticType(),
        &UIRenderer::StaticType(),
        &UITouchPass::StaticType(),
        &UIWaiting::StaticType(),
        &UIWnd::StaticType(),
        &UUICenterOnChild::StaticType(),
        &UVMove::StaticType(),
    };
}

}  // namespace tideshell
