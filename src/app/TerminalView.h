#pragma once
// The boot as text: the translated status line and a progress bar with its
// percentage and the bytes downloaded of the total. On a terminal the line
// is redrawn in place and a dialog is answered with a key; otherwise every
// change is a plain line and the --answer option answers dialogs.
// Main thread: Frame runs as a frame-loop system hook.
#include <cstdio>
#include <string>

#include "app/AppOptions.h"
#include "engine/FrameLoop.h"

namespace tideshell::app {

class TerminalView {
public:
    TerminalView(std::FILE* out, bool interactive, Answer answer);
    ~TerminalView();
    TerminalView(const TerminalView&) = delete;
    TerminalView& operator=(const TerminalView&) = delete;

    // Starts drawing every frame.
    void Attach();
    // One frame: draw what changed, answer an open dialog.
    void Frame();
    // The boot window handed over to the Lua host at some point.
    bool handedOver() const { return handedOver_; }
    // Ends the in-place line (before the process prints its last words).
    void Finish();

private:
    void DrawProgress(const std::string& status, float percent, long long verified, long long total);
    void AnswerDialog();
    int ReadKey();

    std::FILE* out_;
    bool interactive_;
    Answer answer_;
    engine::FrameLoop::HookHandle hook_;
    std::string lastStatus_;
    int lastPercent_ = -1;
    long long verified_ = 0, total_ = 0;
    // The boot run whose dialog was shown and answered (0: none). A dialog
    // is new when its run is: a Retry that fails again between two frames
    // reopens the dialog before any frame saw it closed.
    int dialogShownForRun_ = 0;
    bool handedOver_ = false;
    bool lineOpen_ = false;
    bool rawMode_ = false;
};

}  // namespace tideshell::app
