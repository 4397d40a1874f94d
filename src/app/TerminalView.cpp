#include "app/TerminalView.h"

#include <termios.h>
#include <unistd.h>

#include <cmath>

#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "locale/I18n.h"
#include "shell/HotUpdateWnd.h"

namespace tideshell::app {
namespace {

struct termios savedTerminal;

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
        return key;
    }
}

std::string ByteText(long long bytes) {
    char text[32];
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
    if (interactive_ && isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &savedTerminal) == 0) {
        struct termios raw = savedTerminal;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        rawMode_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    }
}

TerminalView::~TerminalView() {
    Finish();
    if (rawMode_) tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
}

void TerminalView::Attach() {
    hook_ = engine::FrameLoop::AddSystemHook("TerminalView", [this] { Frame(); });
}

void TerminalView::Finish() {
    if (lineOpen_) std::fputc('\n', out_);
    lineOpen_ = false;
    std::fflush(out_);
}

void TerminalView::Frame() {
    HotUpdateWnd* wnd = FindBootWindow();
    if (!wnd) return;
    if (wnd->handedOver()) {
        if (!handedOver_) {
            DrawProgress(wnd->tipText(), 100.0f, verified_, total_);
            Finish();
            std::fprintf(out_, "boot: handed over to the Lua lobby; %lld bytes downloaded\n", total_);
            std::fflush(out_);
        }
        handedOver_ = true;
        return;
    }
    if (const auto& actor = wnd->actor()) {
        verified_ = actor->bytesVerified;
        total_ = actor->bytesToDownload;
    }
    DrawProgress(wnd->tipText(), wnd->sliderValue(), verified_, total_);
    if (wnd->dialog().open) {
        AnswerDialog();
    } else {
        dialogShownForRun_ = 0;
    }
}

void TerminalView::DrawProgress(const std::string& status, float percent, long long verified, long long total) {
    const int whole = static_cast<int>(std::nearbyint(percent));
    // Plain output gets a line per status change and per tenth of the bar.
    const bool changed = status != lastStatus_ ||
                         (interactive_ ? whole != lastPercent_ : (whole / 10 != lastPercent_ / 10 || (whole == 100 && lastPercent_ != 100)));
    if (!changed) return;
    lastStatus_ = status;
    lastPercent_ = whole;
    constexpr int kWidth = 24;
    const int filled = whole * kWidth / 100;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kWidth - filled), '.');
    std::string line = status + "  [" + bar + "] " + std::to_string(whole) + "%";
    if (total > 0) line += "  " + ByteText(verified) + " / " + ByteText(total);
    if (interactive_) {
        std::fprintf(out_, "\r\033[K%s", line.c_str());
        lineOpen_ = true;
    } else {
        std::fprintf(out_, "%s\n", line.c_str());
    }
    std::fflush(out_);
}

void TerminalView::AnswerDialog() {
    HotUpdateWnd* wnd = FindBootWindow();
    const auto& dialog = wnd->dialog();
    if (dialogShownForRun_ != wnd->bootRuns()) {
        dialogShownForRun_ = wnd->bootRuns();
        Finish();
        std::string buttons = "[" + Translate(dialog.okCaptionKey, {}) + "]";
        if (dialog.cancelVisible) buttons += " [" + Translate(dialog.cancelCaptionKey, {}) + "]";
        std::fprintf(out_, "dialog: %s  %s\n", Translate(dialog.messageKey, dialog.messageParams).c_str(),
                     buttons.c_str());
        if (rawMode_) {
            std::fprintf(out_, "press Enter for [%s]%s\n", Translate(dialog.okCaptionKey, {}).c_str(),
                         dialog.cancelVisible ? ", Esc or q for the other button" : "");
        } else {
            const char* chosen = answer_ == Answer::Ok ? "ok" : answer_ == Answer::Cancel ? "cancel" : "none";
            std::fprintf(out_, "answer: %s\n", chosen);
        }
        std::fflush(out_);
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

int TerminalView::ReadKey() {
    unsigned char c = 0;
    return read(STDIN_FILENO, &c, 1) == 1 ? c : -1;
}

}  // namespace tideshell::app
