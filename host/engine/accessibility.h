// The window as assistive technology sees it: one tree, built by the engine
// from the description, that every backend exports the same way (MSAA on
// Windows, AT-SPI on Linux). A backend asks for the children when the screen
// reader asks, maps roles and states to its own vocabulary, and hands
// default actions back to the engine, which runs them as a left click.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "host/toolkit.h"

namespace host {

class Router;

struct AccessibleNode {
    std::string name;
    std::string description;
    AccessibleRole role = AccessibleRole::None;
    int left = 0, top = 0, width = 0, height = 0;  // client-area pixels
    bool focusable = false;
    bool focused = false;
    bool checkable = false;  // a check box; `checked` is its Value == 1
    bool checked = false;
    bool mixed = false;  // a grayed check box (Value 2)
    // The control it stands for; none for the poster graphic.
    std::optional<std::size_t> control;
    // What the default action is called ("Press", "Jump", "Check",
    // "Uncheck"); empty for the poster, which has none.
    std::string default_action;
};

// The window's children in reading order: each control that has a role and
// that the keyboard can reach (visible, inside the client area), in Tab
// order, then the poster graphic when the description names one.
std::vector<AccessibleNode> Accessible_Children(const FormState& form, const Router& router);

}  // namespace host
