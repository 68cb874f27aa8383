#pragma once
// The stand-ins for the application services that both the tray tests and the capture tests use:
// a message box that records instead of showing, and an application object with chosen answers.
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "services/application.h"
#include "services/message_box.h"

namespace tarnwick::fakes {

// The order in which things happened, across all recorders of a test.
using EventLog = std::vector<std::string>;

struct ShownMessage {
    std::wstring text;
    MessageIcon icon;
    std::wstring title;
    bool operator==(const ShownMessage&) const = default;
};

class RecordingMessageBox final : public IMessageBox {
  public:
    explicit RecordingMessageBox(EventLog* log = nullptr) : log_(log) {}
    void Show(std::wstring_view text, MessageIcon icon, std::wstring_view title) override {
        shown.push_back({std::wstring(text), icon, std::wstring(title)});
        texts.emplace_back(text);
        if (log_)
            log_->push_back("message");
        if (onShow)
            onShow();
    }
    // Every message in full, and their texts alone (which a test may clear between steps).
    std::vector<ShownMessage> shown;
    std::vector<std::wstring> texts;
    // Runs inside the "modal" box, as other window events can.
    std::function<void()> onShow;

  private:
    EventLog* log_;
};

class FakeApplication final : public IApplication {
  public:
    bool PrevInstance() override { return prevInstance; }
    std::wstring Path() override { return path; }
    std::wstring EXEName() override { return exeName; }
    std::wstring TempFolder() override { return tempFolder; }

    bool prevInstance = false;
    std::wstring path = L"C:\\Program Files\\Tools";
    std::wstring exeName = L"snap";
    std::wstring tempFolder = L"C:\\temp";
};

} // namespace tarnwick::fakes
