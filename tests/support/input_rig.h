// The configuration record, the menus, the fighter, the cockpit display, the arms and the input
// state linked the way the frame links them, on a scripted back end: one pass is one input.update()
// with the given input.
#pragma once

#include <algorithm>

#include "fighter/fighter.h"
#include "hud/hud.h"
#include "input/input_state.h"
#include "menus/menu_screens.h"
#include "platform/backend_script.h"
#include "settings/config.h"
#include "weapons/arms.h"

class InputRig {
 public:
  InputRig() {
    platform::useBackend(&backend);
    arms.create();
    for (CWeaponArm* arm : {arms.left, arms.right}) {
      arm->hud = hud;
      arm->fighter = &fighter;
    }
    relink();
  }
  ~InputRig() {
    hud->destroy();
    delete hud;
    platform::useBackend(nullptr);
  }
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
    hud->reset();
    arms.left->reset();
    arms.right->reset();
    input.create();
    input.hud = hud;
    input.fighter = &fighter;
    input.arms = &arms;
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
  CHud* hud = CHud::create();
  CArms arms;
  CInputState input;
};
