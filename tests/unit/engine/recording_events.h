// Handlers that only write down what reached them, in order.
#pragma once

#include <string>
#include <vector>

#include "host/toolkit.h"

struct RecordingEvents : host::FormEvents {
    std::vector<std::string> log;
    host::FormState* form = nullptr;  // when set, Check1_Click records the box's value

    void add(const std::string& what, const host::MouseArgs& a) {
        log.push_back(what + " b" + std::to_string(a.Button));
    }
    void Form_Load() override { log.push_back("Form_Load"); }
    void Form_MouseMove(const host::MouseArgs& a) override { add("Form_MouseMove", a); }
    void Image1_MouseDown(const host::MouseArgs& a) override { add("Image1_MouseDown", a); }
    void Image1_MouseUp(const host::MouseArgs& a) override { add("Image1_MouseUp", a); }
    void Image1_MouseMove(const host::MouseArgs& a) override { add("Image1_MouseMove", a); }
    void Image2_MouseDown(const host::MouseArgs& a) override { add("Image2_MouseDown", a); }
    void Image2_MouseUp(const host::MouseArgs& a) override { add("Image2_MouseUp", a); }
    void Image2_MouseMove(const host::MouseArgs& a) override { add("Image2_MouseMove", a); }
    void Image11_MouseDown(const host::MouseArgs& a) override { add("Image11_MouseDown", a); }
    void Image11_MouseUp(const host::MouseArgs& a) override { add("Image11_MouseUp", a); }
    void Image11_MouseMove(const host::MouseArgs& a) override { add("Image11_MouseMove", a); }
    void Image11_Click() override { log.push_back("Image11_Click"); }
    void Check1_Click() override {
        log.push_back(form ? "Check1_Click value " +
                                 std::to_string(form->control(host::ControlId::Check1).Value())
                           : "Check1_Click");
    }
};
