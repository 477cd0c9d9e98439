// The configuration record, the menus, the fighter and the input state linked the way the frame
// links them, on a scripted back end: one pass is one input.update() with the given input.
#pragma once

#include <algorithm>

#include "fighter/fighter.h"
#include "input/input_state.h"
#include "menus/menu_screens.h"
#include "platform/backend_script.h"
#include "settings/config.h"

class InputRig {
 public:
  InputRig() {
    platform::useBackend(&backend);
    relink();
  }
  ~InputRig() { platform::useBackend(nullptr); }
  InputRig(const InputRig&) = delete;
  InputRig& operator=(const InputRig&) = delete;

  // A fresh start (default bindings, title scene, start cursors) for the next case of a table.
  void relink() {
    config = CGameConfig{};
    std::copy(std::begin(kDefaultBindings), std::end(kDefaultBindings), config.bindings);
    menus = CMenuScreens{};
    menus.config = &config;
    input = CInputState{};
    fighter.reset();
    input.create();
    input.fighter = &fighter;
    input.menus = &menus;
    input.config = &config;
    input.bindings = config.bindings;
  }

  void pass(const platform::ScriptInput& in) {
    backend.setInput(in);
    input.update();
  }

  platform::ScriptBackend backend;
  CGameConfig config;
  CMenuScreens menus;
  CFighter fighter;
  CInputState input;
};
