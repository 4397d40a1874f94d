#pragma once
// The boot as text: the translated status line and a progress bar with its
// percentage and the bytes downloaded of the total. On a terminal the line
// is redrawn in place and a dialog is answered with a key; otherwise every
// change is a plain line and the --answer option answers dialogs. After the
// hand-over the lobby shows as lines: each hint once, the waiting indicator
// as it comes and goes, each message box with its buttons (answered as the
// boot's dialog is), the scripts' other windows as they open, change what
// they read and close, and each switch of the display language.
//
// The view owns the terminal: while attached, every line written through
// engine::Console (log lines, the scripts' print, the socket's diagnostics)
// passes through it, and a line that comes while the status line is drawn
// in place takes that line's place, the status line drawn again below it.
//
// Threads: Frame runs on the main thread as a frame-loop system hook;
// console lines may come from any thread.
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/AppOptions.h"
#include "engine/Console.h"
#include "engine/FrameLoop.h"
#include "engine/Object.h"

namespace tideshell {
class UIHintMessage;
class UIMessageBox;
class UIWnd;
}  // namespace tideshell

namespace tideshell::app {

class TerminalView {
public:
    TerminalView(std::FILE* out, bool interactive, Answer answer);
    ~TerminalView();
    TerminalView(const TerminalView&) = delete;
    TerminalView& operator=(const TerminalView&) = delete;

    // Starts drawing every frame and takes over the console's lines.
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
    void DrawLobbyDialogs();
    void DrawLobbyWindows();
    void DrawLanguage();
    int ReadKey();
    // The console's sink: one line of another writer.
    void PassLine(engine::Console::Stream stream, std::string_view line);
    // Writes lines of the view's own (each ending in a line end), after
    // ending the in-place line.
    void PrintLines(const std::string& text);
    void EndLineLocked();

    // Guards what is written to out_ and the in-place line's state.
    std::mutex mutex_;
    std::FILE* out_;
    bool interactive_;
    Answer answer_;
    engine::FrameLoop::HookHandle hook_;
    std::string lastStatus_;
    int lastPercent_ = -1;
    long long verified_ = 0, total_ = 0, received_ = 0;
    // The boot run whose dialog was shown and answered (0: none). A dialog
    // is new when its run is: a Retry that fails again between two frames
    // reopens the dialog before any frame saw it closed.
    int dialogShownForRun_ = 0;
    bool handedOver_ = false;
    bool lineOpen_ = false;
    std::string drawnLine_;  // the in-place line as drawn last
    bool ownsConsole_ = false;
    bool rawMode_ = false;
    // The lobby's dialogs already shown (destroyed ones are dropped).
    std::vector<engine::Ref<UIHintMessage>> hintsShown_;
    std::vector<engine::Ref<UIMessageBox>> boxesShown_;
    bool waitingShown_ = false;
    // The scripts' windows as last shown: id and what they read.
    struct ShownWindow {
        engine::Ref<UIWnd> window;
        std::string id;
        std::string reads;
    };
    std::vector<ShownWindow> windowsShown_;
    // The display language at the hand-over and after each switch.
    int languageShown_ = -1;
};

}  // namespace tideshell::app
