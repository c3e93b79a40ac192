// Handlers that only write down what reached them, in order. They are bound
// to the same controls and events as the launcher's own.
#pragma once

#include <string>
#include <vector>

#include "host/toolkit.h"

struct RecordingEvents {
    std::vector<std::string> log;
    host::FormState* form = nullptr;  // when set, Check1_Click records the box's value

    host::MouseHandler recorder(std::string what) {
        return
            [this, what](const host::MouseArgs& a) { log.push_back(what + " b" + std::to_string(a.Button)); };
    }

    host::FormHandlers Bind(const host::FormDescription& description) {
        host::FormHandlers handlers(description);
        handlers.Load = [this] { log.push_back("Form_Load"); };
        handlers.MouseMove = recorder("Form_MouseMove");
        for (const char* name : {"Image1", "Image2", "Image11"}) {
            host::ControlHandlers& control = handlers.on(name);
            control.MouseDown = recorder(std::string(name) + "_MouseDown");
            control.MouseUp = recorder(std::string(name) + "_MouseUp");
            control.MouseMove = recorder(std::string(name) + "_MouseMove");
        }
        handlers.on("Image11").Click = [this] { log.push_back("Image11_Click"); };
        handlers.on("Check1").Click = [this] {
            log.push_back(form ? "Check1_Click value " + std::to_string(form->control("Check1").Value())
                               : "Check1_Click");
        };
        return handlers;
    }
};
