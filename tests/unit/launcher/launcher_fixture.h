// The launcher's logic on fake hosts, started as the toolkit starts it.
#pragma once

#include <gtest/gtest.h>

#include "fakes/fake_system.h"
#include "fakes/fake_toolkit.h"
#include "launcher/form1.h"
#include "launcher/window_description.h"

// Every launcher test builds the window from the launcher's own description and drives the real
// Form1 logic against fake system and toolkit hosts.
class LauncherTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so system and toolkit exist before form takes
    // toolkit.engine() and system.
    LauncherTest() : toolkit(launcher::Form1_Description()), form(toolkit.engine(), system) {}

    // Tests arrange the fakes first and then call Start, which hands the form's handlers to the
    // toolkit.
    void Start() { toolkit.Start(form.Handlers()); }
    host::Control& control(std::string_view name) { return toolkit.control(name); }
    host::Router& router() { return toolkit.router(); }

    fakes::FakeSystem system;
    fakes::FakeToolkit toolkit;
    launcher::Form1 form;
};
