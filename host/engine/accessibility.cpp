/*
 * Builds the list of accessible children from the form's state and the router. Controls that have
 * a role and a name and that the router reports reachable are kept and ordered by Tab order. Each
 * becomes a node with its pixel rectangle, focus, check state and default action. A poster graphic
 * is appended last when the description names one.
 */
#include "host/engine/accessibility.h"

#include <algorithm>

#include "host/engine/compositor.h"
#include "host/engine/router.h"

namespace host {

namespace {

// For a check box, Value 0 gives "Check", and any other value (1 or grayed 2) gives "Uncheck".
// Roles other than the three named get empty text.
const char* Default_Action(AccessibleRole role, std::int16_t value) {
    switch (role) {
        case AccessibleRole::PushButton: return "Press";
        case AccessibleRole::Link: return "Jump";
        case AccessibleRole::CheckBox: return value == 0 ? "Check" : "Uncheck";
        default: return "";
    }
}

}  // namespace

std::vector<AccessibleNode> Accessible_Children(const FormState& form, const Router& router) {
    const FormDescription& description = form.description();
    std::vector<const Control*> shown;
    for (const Control& c : form.controls()) {
        const ControlDescription& d = description.controls[c.index()];
        // A control with a role but no accessible name is left out.
        if (d.role != AccessibleRole::None && d.accessible_name != nullptr && router.reachable(c))
            shown.push_back(&c);
    }
    // The stable sort keeps controls with equal tab_order in the form's control order.
    std::stable_sort(shown.begin(), shown.end(), [&](const Control* a, const Control* b) {
        return description.controls[a->index()].tab_order < description.controls[b->index()].tab_order;
    });

    std::vector<AccessibleNode> nodes;
    for (const Control* c : shown) {
        const ControlDescription& d = description.controls[c->index()];
        AccessibleNode node;
        node.name = d.accessible_name;
        node.role = d.role;
        const PixelRect r = pixel_rect(form, *c);
        node.left = r.left;
        node.top = r.top;
        node.width = r.right - r.left;
        node.height = r.bottom - r.top;
        node.focusable = true;
        node.focused = form.focus() == c->index();
        node.checkable = c->kind() == ControlKind::CheckBox;
        node.checked = node.checkable && c->Value() == 1;
        node.mixed = node.checkable && c->Value() == 2;
        node.control = c->index();
        node.default_action = Default_Action(d.role, c->Value());
        nodes.push_back(std::move(node));
    }
    if (description.poster_name != nullptr) {
        AccessibleNode poster;
        poster.name = description.poster_name;
        if (description.poster_description != nullptr) poster.description = description.poster_description;
        poster.role = AccessibleRole::Graphic;
        // The poster covers the whole client area from 0, 0. Its control stays empty, so it has no
        // default action.
        client_size(form, poster.width, poster.height);
        nodes.push_back(std::move(poster));
    }
    return nodes;
}

}  // namespace host
