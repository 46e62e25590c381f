#pragma once

#include "Platform/Accessibility/AtspiAccessibility.hpp"
#include "Support/DesktopSession.hpp"

#include <gtest/gtest.h>

#include <sys/types.h>

#include <exception>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Testing {

// A test suite that shares one private desktop session and one accessibility layer between its
// cases. A session that fails to start fails every case with its reason (`SetUp`), instead of
// ending the program.
class AtspiDesktopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { startDesktop({}); }
    static void TearDownTestSuite() {
        layer.reset();
        delete session;
        session = nullptr;
    }
    void SetUp() override {
        if (!session) GTEST_FAIL() << "no desktop session: " << startError;
    }

    // Starts the session and the layer, running `beforeLayer` in between; a suite that needs other
    // session parameters, or applications that were there before the layer, calls it from its own
    // SetUpTestSuite.
    static void startDesktop(DesktopSession::Parameters parameters, const std::function<void()>& beforeLayer = {}) {
        try {
            session = new DesktopSession(parameters);
        } catch (const std::exception& error) {
            startError = error.what();
            return;
        }
        session->exportToThisProcess();
        if (beforeLayer) beforeLayer();
        layer = std::make_shared<Platform::AtspiAccessibility>(Platform::AtspiAccessibility::Parameters{.defaultTimeout = 2.0});
    }

    // gedit, started in the session on a document of 300 lines, its window and the window's middle.
    struct Editor {
        pid_t pid = -1;
        DesktopSession::Window window;
        int x = 0;
        int y = 0;
    };
    // None, after a failure that gives the editor's log, when no window of it shows in time.
    static std::optional<Editor> startEditor() {
        const std::string document = session->dataHome() + "/promenade.txt";
        {
            std::ofstream out(document);
            for (int i = 0; i < 300; ++i) out << "Line " << i << ": the harbour promenade's survey, second reading.\n";
        }
        Editor editor;
        editor.pid = session->startProgram("gedit", {"/usr/bin/gedit", "--standalone", document});
        const std::optional<DesktopSession::Window> shown = session->largestWindow(editor.pid, 200, 30.0);
        if (!shown) {
            ADD_FAILURE() << "no window of the editor showed\n" << session->programLog("gedit");
            return std::nullopt;
        }
        editor.window = *shown;
        editor.x = shown->x + shown->width / 2;
        editor.y = shown->y + shown->height / 2;
        return editor;
    }
    // Gives the editor (in front) cause to show what the layer's content mark waits for, each only
    // while the layer has not heard it: that it tells of its window's renames (an edit, undone,
    // renames the window twice), then of its elements' bounds (a scroll down and back). A busy
    // desktop can let the editor do both before it speaks on the bus, and then nothing tells again.
    // The editor's windows are read first: the layer takes a rename for a window's only once it
    // knows the window, and a busy desktop can let the editor activate it before the editor heard
    // of the layer's listeners, so that no event names it.
    static void proveEditor(const Editor& editor) {
        if (!layer->changeMark(editor.pid)) {
            if (const auto application = layer->application(editor.pid))
                layer->value(*application, Platform::AccessibilityAttribute::windows);
            session->pressKey("x");
            session->pressKey("ctrl+z");
        } else if (!layer->contentMark(editor.pid)) {
            session->click(editor.x, editor.y, 5);
            session->click(editor.x, editor.y, 4);
        }
    }
    // What the editor has not yet shown the layer, for a failure message.
    static std::string editorMissing(const Editor& editor) {
        if (!layer->application(editor.pid)) return "the editor is not on the bus";
        if (!layer->changeMark(editor.pid)) return "the editor never told of a rename of its window";
        if (!layer->contentMark(editor.pid)) return "the editor never told of its elements' bounds";
        return "the editor's content mark never held still";
    }

    static inline std::string startError;
    static inline DesktopSession* session = nullptr;
    static inline std::shared_ptr<Platform::AtspiAccessibility> layer;
};

}  // namespace Testing
