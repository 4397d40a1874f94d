/*
 * Prints what the boot window and later the lobby show, and answers their dialogs from keys or
 * from a preset answer. Attach puts Frame into the frame loop and routes console lines through
 * PassLine. Each frame compares the live state with what was last printed and writes only the
 * differences, for the boot at first and for the lobby after the handover. Writing happens under
 * mutex_, where the one open status line is erased, redrawn or ended so that other lines do not
 * run into it.
 */
#include "app/TerminalView.h"

#include <termios.h>
#include <unistd.h>

#include <cmath>

#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "locale/I18n.h"
#include "locale/SystemLanguage.h"
#include "shell/HotUpdateWnd.h"
#include "ui/UIHintMessage.h"
#include "ui/UIManager.h"
#include "ui/UIMessageBox.h"
#include "ui/UIWaiting.h"

namespace tideshell::app {
namespace {

// Filled by the constructor and put back by the destructor, and meaningful only while rawMode_ is
// set. There is one copy for the process, so only one view at a time may hold raw mode.
struct termios savedTerminal;

// Searches afresh at each call, so no pointer to the window is kept across frames; null when the
// object or its component is absent.
HotUpdateWnd* FindBootWindow() {
    auto object = engine::SceneManager::FindByName("HotUpdateWnd");
    if (!object) return nullptr;
    return object->GetComponent<HotUpdateWnd>().Get();
}

std::string Translate(const std::string& key, const std::vector<std::string>& params) {
    std::vector<FormatArg> args(params.begin(), params.end());
    try {
        return I18n::Translate(key, args);
    } catch (const std::exception&) {
        // A dialog is still printed when its text cannot be translated, with the key in place of
        // the text.
        return key;
    }
}

// What a label of the window shows; empty when it has none.
std::string ShownText(const engine::Ref<engine::Transform>& label) {
    if (!label) return {};
    auto text = label->gameObject()->GetComponent<engine::Text>();
    return text ? text->text() : std::string();
}

template <class T>
bool Seen(const std::vector<engine::Ref<T>>& seen, const engine::Ref<T>& window) {
    for (const auto& s : seen)
        if (s == window) return true;
    return false;
}

// The dialogs the view shows by their own lines.
bool IsDialog(const std::string& id) {
    return id == UIWaiting::kWindowId || id == "UIMessageBox" || id == "UIHintMessage" || id == "HotUpdateWnd";
}

// What a window reads: its active labels in hierarchy order, those of
// buttons in brackets.
std::string WindowReads(const UIWnd& window) {
    std::string reads;
    for (const auto& text : window.gameObject()->GetComponentsInChildren<engine::Text>()) {
        if (text->text().empty()) continue;
        // A label counts as a button's when the button sits on the same object or on its direct
        // parent; a title and a button caption read as "Title  [Play]".
        const auto parent = text->transform()->parent();
        const bool onButton = text->gameObject()->GetComponent<engine::Button>() ||
                              (parent && parent->gameObject()->GetComponent<engine::Button>());
        if (!reads.empty()) reads += "  ";
        reads += onButton ? "[" + text->text() + "]" : text->text();
    }
    return reads;
}

std::string ByteText(long long bytes) {
    char text[32];
    // Units are decimal: 1500 gives "1.5 KB" and 1000000 gives "1.0 MB".
    if (bytes < 1000000) {
        std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(bytes) / 1e3);
    } else {
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    }
    return text;
}

}  // namespace

TerminalView::TerminalView(std::FILE* out, bool interactive, Answer answer)
    : out_(out), interactive_(interactive), answer_(answer) {
    // Raw mode needs a real terminal on stdin. An interactive view without it still redraws its
    // status line but answers dialogs with answer_.
    if (interactive_ && isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &savedTerminal) == 0) {
        struct termios raw = savedTerminal;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        // With both at 0 a read returns at once when no key waits, so polling for keys does not
        // stall the frame loop.
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        rawMode_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    }
}

TerminalView::~TerminalView() {
    // The status line is ended first, so a console line arriving before the sink is removed is
    // written directly and nothing is redrawn below it.
    Finish();
    // Returns once no console line is passing through this view any more.
    if (ownsConsole_) engine::Console::SetSink(nullptr);
    if (rawMode_) tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
}

// Both callbacks capture this, so the view must stay at its address while they are installed.
void TerminalView::Attach() {
    hook_ = engine::FrameLoop::AddSystemHook("TerminalView", [this] { Frame(); });
    engine::Console::SetSink([this](engine::Console::Stream stream, std::string_view line) { PassLine(stream, line); });
    ownsConsole_ = true;
}

void TerminalView::Finish() {
    std::lock_guard lock(mutex_);
    EndLineLocked();
}

// The caller holds mutex_. Calling it again with no line open only flushes.
void TerminalView::EndLineLocked() {
    if (lineOpen_) std::fputc('\n', out_);
    lineOpen_ = false;
    std::fflush(out_);
}

// Takes mutex_ itself, so call it without the lock; the text brings its own closing newline.
void TerminalView::PrintLines(const std::string& text) {
    std::lock_guard lock(mutex_);
    EndLineLocked();
    std::fputs(text.c_str(), out_);
    std::fflush(out_);
}

void TerminalView::PassLine(engine::Console::Stream stream, std::string_view line) {
    std::lock_guard lock(mutex_);
    if (!lineOpen_) {
        engine::Console::WriteDirect(stream, line);
        return;
    }
    // The line takes the status line's place; the status line comes back
    // below it, so it stays the last line and is never written behind.
    std::fputs("\r\033[K", out_);
    // The erase must reach the terminal before the line, which does not go through the buffer of
    // out_ here.
    std::fflush(out_);
    engine::Console::WriteDirect(stream, line);
    std::fputs(drawnLine_.c_str(), out_);
    std::fflush(out_);
}

void TerminalView::Frame() {
    if (handedOver_) {
        // A frame's changes in the order they usually come about.
        DrawLanguage();
        DrawLobbyDialogs();
        DrawLobbyWindows();
    }
    HotUpdateWnd* wnd = FindBootWindow();
    // Without a boot window there is nothing more to draw; the lobby part above has already run,
    // so it does not depend on that window.
    if (!wnd) return;
    if (wnd->handedOver()) {
        if (!handedOver_) {
            DrawProgress(wnd->tipText(), 100.0f, verified_, total_);
            PrintLines("boot: handed over to the Lua lobby; " + std::to_string(received_) + " bytes downloaded\n");
            // Records the language in force at the handover, so that DrawLanguage reports only
            // later changes.
            languageShown_ = static_cast<int>(I18n::Language());
        }
        handedOver_ = true;
        return;
    }
    // The counts are copied because the handover lines above still print them in a frame that does
    // not ask for the actor.
    if (const auto& actor = wnd->actor()) {
        verified_ = actor->bytesVerified;
        total_ = actor->bytesToDownload;
        received_ = actor->bytesReceived;
    }
    DrawProgress(wnd->tipText(), wnd->sliderValue(), verified_, total_);
    if (wnd->dialog().open) {
        AnswerDialog();
    } else {
        // Forgetting the run once the dialog closes lets a second dialog within the same run be
        // printed and answered too.
        dialogShownForRun_ = 0;
    }
}

void TerminalView::DrawProgress(const std::string& status, float percent, long long verified, long long total) {
    const int whole = static_cast<int>(std::nearbyint(percent));
    // Plain output gets a line per status change and per tenth of the bar.
    const bool changed = status != lastStatus_ ||
                         (interactive_ ? whole != lastPercent_ : (whole / 10 != lastPercent_ / 10 || (whole == 100 && lastPercent_ != 100)));
    // Byte counts alone do not cause a new line. In plain output 39 to 40 percent prints, since
    // the tenth goes from 3 to 4, but 40 to 41 does not.
    if (!changed) return;
    lastStatus_ = status;
    lastPercent_ = whole;
    constexpr int kWidth = 24;
    // The percent must lie in 0 to 100, or one of the two lengths would be negative. Division
    // rounds down: 50 fills 12 cells and 99 fills 23, so the bar is full only at 100.
    const int filled = whole * kWidth / 100;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kWidth - filled), '.');
    std::string line = status + "  [" + bar + "] " + std::to_string(whole) + "%";
    if (total > 0) line += "  " + ByteText(verified) + " / " + ByteText(total);
    std::lock_guard lock(mutex_);
    if (interactive_) {
        std::fprintf(out_, "\r\033[K%s", line.c_str());
        lineOpen_ = true;
        drawnLine_ = line;
    } else {
        std::fprintf(out_, "%s\n", line.c_str());
    }
    std::fflush(out_);
}

// Frame calls this only with a boot window whose dialog is open, hence no null check. The first
// call for a run prints the dialog and, outside raw mode, answers it; later calls poll the keys.
void TerminalView::AnswerDialog() {
    HotUpdateWnd* wnd = FindBootWindow();
    const auto& dialog = wnd->dialog();
    if (dialogShownForRun_ != wnd->bootRuns()) {
        dialogShownForRun_ = wnd->bootRuns();
        // Translated before the view takes its lock: a translation may log.
        const std::string ok = Translate(dialog.okCaptionKey, {});
        std::string buttons = "[" + ok + "]";
        if (dialog.cancelVisible) buttons += " [" + Translate(dialog.cancelCaptionKey, {}) + "]";
        std::string text = "dialog: " + Translate(dialog.messageKey, dialog.messageParams) + "  " + buttons + "\n";
        if (rawMode_) {
            text += "press Enter for [" + ok + "]" +
                    (dialog.cancelVisible ? ", Esc or q for the other button" : "") + "\n";
        } else {
            const char* chosen = answer_ == Answer::Ok ? "ok" : answer_ == Answer::Cancel ? "cancel" : "none";
            text += std::string("answer: ") + chosen + "\n";
        }
        PrintLines(text);
        // Printing ended the status line. With the remembered status cleared, the next
        // DrawProgress sees a change and draws the line again.
        lastStatus_.clear();
        if (!rawMode_) {
            if (answer_ == Answer::Ok) wnd->ClickOk();
            if (answer_ == Answer::Cancel) wnd->ClickCancel();
            if (answer_ == Answer::Cancel && !dialog.cancelVisible) wnd->ClickOk();
        }
        return;
    }
    if (!rawMode_) return;
    const int key = ReadKey();
    if (key == '\n' || key == '\r' || key == 'o' || key == 'r') wnd->ClickOk();
    if (key == 27 || key == 'q' || key == 'x' || key == 'c') {
        if (dialog.cancelVisible) wnd->ClickCancel();
    }
}

void TerminalView::DrawLanguage() {
    const int language = static_cast<int>(I18n::Language());
    if (language == languageShown_) return;
    PrintLines("language: " + std::string(LanguageName(I18n::Language())) + "\n");
    languageShown_ = language;
}

void TerminalView::DrawLobbyWindows() {
    // Closed windows are reported before new ones, so one replaced under the same id reads as
    // closed, then opened. A window that is still closing already counts as closed.
    std::erase_if(windowsShown_, [this](const ShownWindow& shown) {
        if (shown.window && !shown.window->isClosed && !shown.window->isClosing) return false;
        PrintLines("window closed: " + shown.id + "\n");
        return true;
    });
    if (!UIManager::HasInstance()) return;
    for (const auto& [id, window] : UIManager::Instance().WindowDictionary()) {
        if (!window || window->isClosed || window->isClosing || IsDialog(id)) continue;
        // Matched by window object rather than by id, so a new window under a known id gets its
        // own entry.
        auto shown = std::find_if(windowsShown_.begin(), windowsShown_.end(),
                                  [&open = window](const ShownWindow& s) { return s.window == open; });
        if (shown == windowsShown_.end()) {
            PrintLines("window opened: " + id + "\n");
            // The insert may move the vector's storage, so shown is taken anew from its result.
            // The empty reads make any label text print in this same pass.
            shown = windowsShown_.insert(windowsShown_.end(), ShownWindow{window, id, {}});
        }
        const std::string reads = WindowReads(*window);
        if (reads == shown->reads) continue;
        shown->reads = reads;
        PrintLines("window " + id + ": " + reads + "\n");
    }
}

void TerminalView::DrawLobbyDialogs() {
    if (!UIManager::HasInstance()) return;
    const bool waiting = static_cast<bool>(UIManager::Instance().FindWnd(UIWaiting::kWindowId).As<UIWaiting>());
    // Prints only when the state flips, not in each frame that waits.
    if (waiting != waitingShown_) PrintLines(waiting ? "waiting: shown\n" : "waiting: done\n");
    waitingShown_ = waiting;

    auto parent = engine::GameObject::Find("UIParent");
    if (!parent) return;
    std::erase_if(hintsShown_, [](const auto& hint) { return !hint; });
    for (const auto& hint : parent->GetComponentsInChildren<UIHintMessage>()) {
        // Hints are told apart by object, so a new hint with the same text is printed again.
        if (Seen(hintsShown_, hint)) continue;
        hintsShown_.push_back(hint);
        PrintLines("hint: " + ShownText(hint->_label ? hint->_label->transform() : nullptr) + "\n");
    }
    std::erase_if(boxesShown_, [](const auto& box) { return !box || box->isClosing || box->isClosed; });
    for (const auto& box : parent->GetComponentsInChildren<UIMessageBox>()) {
        if (box->isClosing || box->isClosed || Seen(boxesShown_, box)) continue;
        boxesShown_.push_back(box);
        std::string buttons;
        std::vector<std::string> captions;
        // The order matters below: the first caption is offered for Enter and the last for Esc.
        // With a single visible button only Enter is offered.
        for (const auto& button : {box->_btnOk, box->_btnCancel}) {
            if (!button || !button->activeSelf()) continue;
            captions.push_back("[" + ShownText(button->transform()->Find("txt")) + "]");
            buttons += " " + captions.back();
        }
        PrintLines("message box: " + ShownText(box->Find("panel/back/content")) + " " + buttons + "\n");
        if (rawMode_) {
            if (!captions.empty()) {
                PrintLines("press Enter for " + captions.front() +
                           (captions.size() > 1 ? ", Esc or q for " + captions.back() : "") + "\n");
            }
            continue;
        }
        const char* chosen = answer_ == Answer::Ok ? "ok" : answer_ == Answer::Cancel ? "cancel" : "none";
        PrintLines(std::string("answer: ") + chosen + "\n");
        // With none the box stays open; its entry in boxesShown_ keeps it from being printed again
        // in the next frame.
        if (answer_ != Answer::None) box->Answer(answer_ == Answer::Ok);
    }
    // On a terminal the newest open box takes the key.
    if (!rawMode_ || boxesShown_.empty()) return;
    const int key = ReadKey();
    if (key == '\n' || key == '\r') boxesShown_.back()->Answer(true);
    if (key == 27 || key == 'q') boxesShown_.back()->Answer(false);
}

// Takes at most one byte, and gives -1 when none waits. It relies on the raw mode set by the
// constructor, and the unsigned char keeps byte 255 apart from -1.
int TerminalView::ReadKey() {
    unsigned char c = 0;
    return read(STDIN_FILENO, &c, 1) == 1 ? c : -1;
}

}  // namespace tideshell::app
