/*
 * Drives the headless backend the way a user would. A hook writes each box's text to the stream as
 * the box opens, and a condition polled by the backend closes the dialog once no worker thread
 * runs and no box is open. After the run, PrintSeen reads the dialog's status and progress
 * controls back from the backend.
 */
#include "main/headless_user.h"

#include "platform/rt/thread.h"
#include "platform/ui/window_model.h"
#include "platform/utf8.h"
#include "res/resource.h"

#include <string>

namespace program {
namespace {

// One line of UTF-8: line breaks and tabs written as \n and \t.
std::string Narrow(const std::wstring& text) {
    // Escaping before the UTF-8 conversion keeps each record on one line: L"Done\nOK" prints as
    // the eight characters Done\nOK.
    std::wstring line;
    for (wchar_t c : text) {
        if (c == L'\n')
            line += L"\\n";
        else if (c == L'\t')
            line += L"\\t";
        else
            line += c;
    }
    return text::ToUtf8(line);
}

bool UpdateEnded() {
    // Both must hold: a box still open or a thread still working means the update has not
    // finished.
    return rt::RunningThreadCount() == 0 && ui::OpenBoxes().empty();
}

} // namespace

void PlayHeadlessUser(ui::headless::HeadlessBackend& backend, std::FILE* out) {
    backend.SetBoxHook([out](const ui::headless::BoxRecord& box) {
        std::fprintf(out, "box: %s\n", Narrow(box.text).c_str());
        // Flushed per box, so each line reaches the stream when its box opens, not when the stream
        // is closed.
        std::fflush(out);
    });
    backend.Then(UpdateEnded, [] { ui::headless::ClickCloseBox(IDD_UPDATER_DIALOG); });
}

void PrintSeen(const ui::headless::HeadlessBackend& backend, int exitCode, std::FILE* out) {
    const ui::headless::WindowState status = backend.State(IDD_UPDATER_DIALOG, IDC_STATUS);
    const ui::headless::WindowState progress = backend.State(IDD_UPDATER_DIALOG, IDC_PROGRESS);
    std::fprintf(out, "status: %s\n", Narrow(status.text).c_str());
    std::fprintf(out, "progress: %d/%d\n", progress.position, progress.rangeMax);
    // Printed only when the backend reports a stall, so a normal run has no such line.
    if (backend.Stalled()) std::fprintf(out, "stalled: yes\n");
    std::fprintf(out, "exit: %d\n", exitCode);
    std::fflush(out);
}

} // namespace program
