// The launcher's logic on fake hosts, started as the toolkit starts it.
#pragma once

#include <gtest/gtest.h>

#include "fakes/fake_system.h"
#include "fakes/fake_toolkit.h"
#include "launcher/form1.h"
#include "launcher/window_description.h"

class LauncherTest : public ::testing::Test {
protected:
    LauncherTest() : toolkit(launcher::Form1_Description()), form(toolkit, system) {}

    void Start() { toolkit.Start(form); }
    host::Control& control(host::ControlId id) { return toolkit.control(id); }
    host::Router& router() { return toolkit.router(); }

    fakes::FakeSystem system;
    fakes::FakeToolkit toolkit;
    launcher::Form1 form;
};
