/*
 * Derives the whole flag set from the four start-up arguments, then passes the results on to the
 * log, the pool checks and the variable store.
 */
#include "core/BasicDefine.h"

#include "basic/CObjectPool.h"
#include "basic/VarStore.h"
#include "engine/Log.h"

namespace tideshell {

void BasicDefine::Init(bool isEditor, PlatformType platform, bool enableLog, bool enableHot) {
    editor_ = isEditor;
    android_ = platform == PlatformType::Android;
    iphone_ = platform == PlatformType::IOS;
    window_ = platform == PlatformType::Windows;
    mac_ = false;
    enableHot_ = !editor_ || enableHot;
    // The mobile flags mean a real device: with Android in the editor, ANDROID is true but MOBILE
    // stays false.
    mobile_ = !editor_ && (android_ || iphone_);
    mobileAndroid_ = !editor_ && android_;
    mobileIphone_ = !editor_ && iphone_;
    enableLog_ = enableLog;
    engine::Log::SetConsoleEnabled(enableLog_);
    PoolChecks::SetStrict(editor_);
    BasicLib::VarStore::SetEditorChecks(editor_);
    if (enableLog_ && logCollectorStart_) logCollectorStart_();
}

void BasicDefine::Reset() {
    // The installed collector start is kept, so a later Init can run it again.
    editor_ = android_ = iphone_ = window_ = mac_ = mobile_ = mobileAndroid_ = mobileIphone_ = enableLog_ =
        enableHot_ = false;
    BasicLib::VarStore::SetEditorChecks(false);
}

}  // namespace tideshell
