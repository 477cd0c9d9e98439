// Menu navigation: cursor moves on each screen, what select and back do on each screen, and the
// order of the handlers when several menu inputs arrive in one pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "input/input_state.h"
#include "menus/menu_screens.h"
#include "platform/backend_script.h"
#include "settings/config.h"
#include "support/input_rig.h"

namespace {

using platform::ScriptInput;

// The values 0 to 3 double as column indices into kMoves, so the order here must match the order
// of that table's columns.
enum Move { UP, DOWN, LEFT, RIGHT };

void move(CMenuScreens& menus, Move m) {
  switch (m) {
    case UP:
      menus.moveUp();
      break;
    case DOWN:
      menus.moveDown();
      break;
    case LEFT:
      menus.moveLeft();
      break;
    case RIGHT:
      menus.moveRight();
      break;
  }
}

// Everything the handlers may change, compared as a whole so stray changes show up.
struct MenuState {
  // Cases fill this struct by position, so the order of the fields is part of every table. A new
  // field also has to be added to load, state and operator<<; only the defaulted comparison picks
  // it up by itself.
  int32_t scene;
  int title, manual, keyConfig, pause, returnScene, capturing, captureRow;
  bool operator==(const MenuState&) const = default;
};

// GoogleTest prints values through this operator, so a failed comparison lists the named fields of
// both states instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const MenuState& s) {
  return os << "{scene " << s.scene << ", title " << s.title << ", manual " << s.manual
            << ", keyConfig " << s.keyConfig << ", pause " << s.pause << ", return "
            << s.returnScene << ", capturing " << s.capturing << ", row " << s.captureRow << "}";
}

// Handlers are called directly; whole passes go through the rig's input state.
class MenuNavigation : public ::testing::Test, public InputRig {
 protected:
  // Writes the fields directly, without going through a handler, so a test can start from any
  // combination. It sets everything that state() reads, which keeps the cases of one loop from
  // leaking into each other.
  void load(const MenuState& s) {
    config.scene = s.scene;
    menus.titleCursor = s.title;
    menus.manualCursor = s.manual;
    menus.keyConfigCursor = s.keyConfig;
    menus.pauseCursor = s.pause;
    menus.returnScene = s.returnScene;
    menus.capturing = s.capturing;
    menus.captureRow = s.captureRow;
  }
  MenuState state() const {
    // The order must follow the declaration of MenuState. Most of the fields are plain ints, so
    // two swapped entries would still compile.
    return {config.scene,      menus.titleCursor, menus.manualCursor, menus.keyConfigCursor,
            menus.pauseCursor, menus.returnScene, menus.capturing,    menus.captureRow};
  }
};

// Cursors 0 to 9 form two columns, even on the left and odd on the right, so up and down step by 2
// and sideways moves swap the pair. Cursors 10 and 11 stand alone below them, where left acts as
// up and right as down. Moves are not always reversible: down from 9 gives 10, but up from 10
// gives 8.
TEST_F(MenuNavigation, KeyConfigurationCursorMoves) {
  // Rows by cursor, columns up, down, left, right.
  constexpr int kMoves[12][4] = {
      {11, 2, 1, 1}, {11, 3, 0, 0}, {0, 4, 3, 3},  {1, 5, 2, 2},  {2, 6, 5, 5},   {3, 7, 4, 4},
      {4, 8, 7, 7},  {5, 9, 6, 6},  {6, 10, 9, 9}, {7, 10, 8, 8}, {8, 11, 8, 11}, {10, 0, 10, 0},
  };
  for (int c = 0; c < 12; ++c) {
    for (const Move m : {UP, DOWN, LEFT, RIGHT}) {
      // Reloaded for each move, so every table cell is measured from cursor c and not from where
      // the previous move ended.
      load({SCENE_KEYCONFIG, 1, 1, c, 2, SCENE_MANUAL, 0, -1});
      move(menus, m);
      EXPECT_EQ(menus.keyConfigCursor, kMoves[c][m]) << "cursor " << c << " move " << m;
      // Repeats the cursor check within the full state, which also catches a move that touches
      // another screen's cursor, the scene or the capture fields.
      EXPECT_EQ(state(), (MenuState{SCENE_KEYCONFIG, 1, 1, kMoves[c][m], 2, SCENE_MANUAL, 0, -1}));
    }
  }
}

// Up and left both step back, down and right both step forward, and the ends join: on the title's
// three items, up from 0 gives 2 and down from 2 gives 0. The manual has two items, so either
// direction lands on the other one.
TEST_F(MenuNavigation, ListScreensWrapAround) {
  struct Case {
    int32_t scene;
    int from;
    Move move;
    int to;
  };
  const Case cases[] = {
      {SCENE_TITLE, 0, UP, 2},     {SCENE_TITLE, 0, LEFT, 2},  {SCENE_TITLE, 2, DOWN, 0},
      {SCENE_TITLE, 2, RIGHT, 0},  {SCENE_TITLE, 1, UP, 0},    {SCENE_TITLE, 1, DOWN, 2},
      {SCENE_TITLE, 1, LEFT, 0},   {SCENE_TITLE, 1, RIGHT, 2}, {SCENE_TITLE, 0, DOWN, 1},
      {SCENE_MANUAL, 0, UP, 1},    {SCENE_MANUAL, 0, LEFT, 1}, {SCENE_MANUAL, 0, DOWN, 1},
      {SCENE_MANUAL, 1, RIGHT, 0}, {SCENE_MANUAL, 1, DOWN, 0}, {SCENE_MANUAL, 1, UP, 0},
      {SCENE_PAUSE, 0, UP, 2},     {SCENE_PAUSE, 0, LEFT, 2},  {SCENE_PAUSE, 2, DOWN, 0},
      {SCENE_PAUSE, 2, RIGHT, 0},  {SCENE_PAUSE, 2, UP, 1},    {SCENE_PAUSE, 1, RIGHT, 2},
  };
  for (const Case& c : cases) {
    // Every cursor starts at the case's value; only the shown screen's cursor may move.
    load({c.scene, c.from, c.from, 5, c.from, SCENE_MANUAL, 0, -1});
    move(menus, c.move);
    // Starts as a copy of the loaded state, and then one field is replaced according to the scene.
    // A case for a scene without a line below would expect no change at all.
    MenuState expected{c.scene, c.from, c.from, 5, c.from, SCENE_MANUAL, 0, -1};
    if (c.scene == SCENE_TITLE) expected.title = c.to;
    if (c.scene == SCENE_MANUAL) expected.manual = c.to;
    if (c.scene == SCENE_PAUSE) expected.pause = c.to;
    EXPECT_EQ(state(), expected) << "scene " << c.scene << " from " << c.from << " move " << c.move;
  }
}

TEST_F(MenuNavigation, HandlersIgnoreScenesThatAreNotMenus) {
  // 5 and -7 match none of the scene numbers -1 to 4 in the tables below. The int32_t braces give
  // the list a single element type, which the loop needs to deduce it.
  for (const int32_t scene : {int32_t{SCENE_EXIT}, int32_t{SCENE_PLAY}, 5, -7}) {
    const MenuState start{scene, 1, 1, 4, 2, SCENE_PAUSE, 0, -1};
    load(start);
    menus.moveUp();
    menus.moveDown();
    // Right is called twice around one left so that the moves do not cancel out. If a scene were
    // wrongly handled as key configuration, cursor 4 would go 2, 4, 5, 4, 5 and the difference
    // would show.
    menus.moveRight();
    menus.moveLeft();
    menus.moveRight();
    menus.select();
    menus.back();
    EXPECT_EQ(state(), start) << "scene " << scene;
  }
}

// Leaving a screen can also reset its cursor: back on the manual sets it to 0, back on key
// configuration to 11, and the pause menu's third item sets the pause cursor to 0. Key
// configuration leaves for returnScene, which is 1 when entered from the manual and 3 when entered
// from pause. Selecting an action row stays on the screen, sets capturing to 1 and copies the
// cursor to captureRow.
TEST_F(MenuNavigation, SelectAndBackChangeScenes) {
  enum Action { SELECT, BACK };
  struct Case {
    const char* name;
    MenuState from;
    Action action;
    MenuState to;
  };
  // Fields: scene, title, manual, keyConfig, pause, returnScene, capturing, captureRow.
  const Case cases[] = {
      {"title start", {0, 0, 1, 4, 2, 3, 0, -1}, SELECT, {4, 0, 1, 4, 2, 3, 0, -1}},
      {"title manual", {0, 1, 1, 4, 2, 3, 0, -1}, SELECT, {1, 1, 1, 4, 2, 1, 0, -1}},
      {"title exit", {0, 2, 1, 4, 2, 3, 0, -1}, SELECT, {-1, 2, 1, 4, 2, 3, 0, -1}},
      {"title back", {0, 2, 1, 4, 2, 3, 0, -1}, BACK, {0, 2, 1, 4, 2, 3, 0, -1}},
      {"manual back item", {1, 1, 0, 4, 2, 3, 0, -1}, SELECT, {0, 1, 0, 4, 2, 3, 0, -1}},
      {"manual key config", {1, 1, 1, 4, 2, 3, 0, -1}, SELECT, {2, 1, 1, 4, 2, 1, 0, -1}},
      {"manual back", {1, 1, 1, 4, 2, 3, 0, -1}, BACK, {0, 1, 0, 4, 2, 3, 0, -1}},
      {"key config back item to manual",
       {2, 1, 1, 11, 2, 1, 0, -1},
       SELECT,
       {1, 1, 1, 11, 2, 1, 0, -1}},
      {"key config back item to pause",
       {2, 1, 1, 11, 2, 3, 0, -1},
       SELECT,
       {3, 1, 1, 11, 2, 3, 0, -1}},
      {"key config action", {2, 1, 1, 7, 2, 3, 0, -1}, SELECT, {2, 1, 1, 7, 2, 3, 1, 7}},
      {"key config last action", {2, 1, 1, 10, 2, 1, 0, -1}, SELECT, {2, 1, 1, 10, 2, 1, 1, 10}},
      {"key config back", {2, 1, 1, 6, 2, 3, 0, -1}, BACK, {3, 1, 1, 11, 2, 3, 0, -1}},
      {"pause resume", {3, 1, 1, 4, 0, 1, 0, -1}, SELECT, {4, 1, 1, 4, 0, 1, 0, -1}},
      {"pause key config", {3, 1, 1, 4, 1, 1, 0, -1}, SELECT, {2, 1, 1, 4, 1, 3, 0, -1}},
      {"pause to title", {3, 1, 1, 4, 2, 1, 0, -1}, SELECT, {0, 1, 1, 4, 0, 1, 0, -1}},
      {"pause back", {3, 1, 1, 4, 2, 1, 0, -1}, BACK, {4, 1, 1, 4, 2, 1, 0, -1}},
  };
  for (const Case& c : cases) {
    load(c.from);
    if (c.action == SELECT)
      menus.select();
    else
      menus.back();
    EXPECT_EQ(state(), c.to) << c.name;
  }
}

// The pause cursor stays at 2 here, unlike the pause menu's own way to the title, which resets it
// to 0.
TEST_F(MenuNavigation, ReturnToTitleLeavesPlayForTheTitle) {
  load({SCENE_PLAY, 2, 1, 4, 2, 3, 0, -1});
  menus.returnToTitle();
  EXPECT_EQ(state(), (MenuState{SCENE_TITLE, 2, 1, 4, 2, 3, 0, -1}));
}

// Whole passes through the input state, for inputs that arrive together.
using MenuPasses = MenuNavigation;

// The order in which a script lists its inputs does not decide the result; the order of the
// handlers does. With right and select on key configuration, the cursor first goes from 10 to 11,
// then select acts on 11 and leaves for returnScene 3.
TEST_F(MenuPasses, HandlersRunInOrderAndSeeEarlierSceneChanges) {
  struct Case {
    const char* name;
    MenuState from;
    ScriptInput in;
    MenuState to;
  };
  const Case cases[] = {
      // Select takes the manual to key configuration; back in the same pass returns at once.
      {"manual key config and back",
       {1, 0, 1, 4, 0, 3, 0, -1},
       ScriptInput{}.key(keycode::ENTER).key(keycode::ESCAPE),
       {1, 0, 1, 11, 0, 1, 0, -1}},
      {"same with pad buttons",
       {1, 0, 1, 4, 0, 3, 0, -1},
       ScriptInput{}.button(2).button(0),
       {1, 0, 1, 11, 0, 1, 0, -1}},
      // Moves come before select.
      {"up then start",
       {0, 1, 0, 11, 0, 1, 0, -1},
       ScriptInput{}.key(keycode::UP).key(keycode::ENTER),
       {4, 0, 0, 11, 0, 1, 0, -1}},
      {"up and down cancel",
       {0, 1, 0, 11, 0, 1, 0, -1},
       ScriptInput{}.button(BUTTON_UP).key(keycode::DOWN).button(3),
       {0, 1, 0, 11, 0, 1, 0, -1}},
      {"right onto back then select",
       {2, 0, 0, 10, 0, 3, 0, -1},
       ScriptInput{}.key(keycode::RIGHT).button(1),
       {3, 0, 0, 11, 0, 3, 0, -1}},
      // Resume, then back sees play and does nothing.
      {"resume and back",
       {3, 0, 0, 11, 0, 1, 0, -1},
       ScriptInput{}.key(keycode::ENTER).key(keycode::ESCAPE),
       {4, 0, 0, 11, 0, 1, 0, -1}},
      {"title to manual and back",
       {0, 1, 1, 11, 0, 3, 0, -1},
       ScriptInput{}.button(1).button(3),
       {0, 1, 0, 11, 0, 1, 0, -1}},
  };
  for (const Case& c : cases) {
    input.create();
    load(c.from);
    pass(c.in);
    EXPECT_EQ(state(), c.to) << c.name;
  }
}

TEST_F(MenuPasses, InputsThatDoNotCountMoveNothing) {
  struct Case {
    const char* name;
    int pads, active;
    bool keys, buttons;
  };
  // The last two cases each meet the other device's condition, so just one reason is left for the
  // input to be ignored.
  const Case cases[] = {
      {"no pad, inactive window", 0, 0, true, true},
      {"pad buttons without a pad", 0, 1, false, true},
      {"keys in an inactive window", 1, 0, true, false},
  };
  // Chosen so that a leak is visible: if the inputs counted, down would take the title cursor from
  // 1 to 2 and select would then change the scene to -1.
  const MenuState start{SCENE_TITLE, 1, 0, 11, 0, 1, 0, -1};
  for (const Case& c : cases) {
    ScriptInput in;
    if (c.keys) in.key(keycode::DOWN).key(keycode::ENTER);
    if (c.buttons) in.button(BUTTON_DOWN).button(1);
    in.pads = c.pads;
    in.active = c.active;
    input.create();
    load(start);
    pass(in);
    EXPECT_EQ(state(), start) << c.name;
  }
}

}  // namespace
