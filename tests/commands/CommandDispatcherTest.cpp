// The dispatcher: which stage and row a call reaches, the arguments each row reads and the answers it gives, and
// what bad input from the movie does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeServices.h"
#include "commands/CommandDispatcher.h"

namespace {

using commands::CommandDispatcher;
using commands_test::FakeServices;
using Log = std::vector<std::string>;
namespace fields = package::fields;

// One call to the dispatcher and the whole log the fake services must hold after it, in order; an
// empty expected log means the call must reach no service at all.
struct Case {
    const char* command;
    const char* args;
    Log expected;
};

// Every case starts from the fake's defaults: window (100,100)-(400,300), variables empty, control version 6.
void RunCases(const std::vector<Case>& cases) {
    // Each case gets a fresh fake and dispatcher, so state such as menu items, a window list or
    // saved preferences cannot carry from one case to the next. The whole log is compared, so an
    // extra or missing entry fails as surely as a wrong one, and the streamed command and
    // arguments name the failing case.
    for (const Case& c : cases) {
        FakeServices services;
        CommandDispatcher dispatcher(services);
        dispatcher.HandleMovieCommand(c.command, c.args);
        EXPECT_EQ(services.log, c.expected) << c.command << " / " << c.args;
    }
}

// A prefixed command logs "release" first unless it carries the wait marker ("wcommandw", "ww").
// It then hands the text after the prefix to the plugins, and only then acts. For example,
// "wcommand:setcaption:Hello" gives release, "plugins setcaption:Hello", "caption Hello".
TEST(CommandDispatcher, PrefixesStagesAndTheExecSplit) {
    RunCases({
        // Case is kept in the text; the prefix and the command are found in any case.
        {"exec", "wcommand:setcaption:Hello", {"release", "plugins setcaption:Hello", "caption Hello"}},
        {" EXEC ", "WCOMMAND:SetCaption:Hello", {"release", "plugins SetCaption:Hello", "caption Hello"}},
        // The wait marker keeps the sender waiting.
        {"exec", "wcommandw:setcaption:A", {"plugins setcaption:A", "caption A"}},
        {"exec", "ww:setcaption:A", {"plugins setcaption:A", "caption A"}},
        {"do", "w:setcaption:B", {"release", "plugins setcaption:B", "caption B"}},
        // A prefixed quit acts once, although the split names "quit" again.
        {"do", "w:quit", {"release", "plugins quit", "close"}},
        {"exec", "wcommand:quit", {"release", "plugins quit", "close"}},
        {"exec", "wcommand:minimize", {"release", "plugins minimize", "minimize"}},
        {"exec", "wcommand:setup", {"release", "plugins setup", "setup"}},
        // Only "exec" reaches the named table from a prefixed command.
        {"do", "w:rur.win.hide", {"release", "plugins rur.win.hide"}},
        {"exec", "wcommand:rur.win.hide", {"release", "plugins rur.win.hide", "hide"}},
        {"exec",
         "wcommand:rur.win.setxy:10,20",
         {"release", "plugins rur.win.setxy:10,20", "bounds 10,20,310,220", "bitmaps"}},
        // Without ":" the whole text is the name.
        {"exec", "wcommand:togglefullscreen", {"release", "plugins togglefullscreen", "full-screen on"}},
        // A display mode through "fullscreen,".
        {"exec", "wcommand:fullscreen,800,600,16", {"release", "plugins fullscreen,800,600,16", "full-screen on"}},
        // No prefix: "exec" runs a command line, decoded first for version 6 and later controls.
        {"exec", "notepad.exe readme.txt", {"run notepad.exe readme.txt"}},
        {"exec", "notepad_2Eexe", {"run notepad.exe"}},
        {"exec", "wcommand_3Asetcaption_3AX", {"release", "plugins setcaption:X", "caption X"}},
        // Named commands directly, and through "zaziziva".
        {"rur.win.hide", "", {"hide"}},
        {"RUR.WIN.SHOW", "", {"show"}},
        {"zaziziva", "RAZARIVA.HIDE now", {"hide"}},
        {"zaziziva", "razariva.hide", {}},
        {"zaziziva", "", {}},
        // Unknown names and empty commands do nothing.
        {"nosuchcommand", "1,2", {}},
        {"", "", {}},
        {"do", "nothing here", {}},
        {"exec", "wcommand:", {"release", "plugins "}},
        {"exec", "wcommand:nosuch:1", {"release", "plugins nosuch:1"}},
    });
}

// With a control older than version 6, the text runs exactly as given. The default fake decodes
// "_2E" to ".", so the same text ran as "notepad.exe" in the table above.
TEST(CommandDispatcher, OldControlsRunExecTextUndecoded) {
    FakeServices services;
    services.player6 = false;
    CommandDispatcher dispatcher(services);
    dispatcher.HandleMovieCommand("exec", "notepad_2Eexe");
    EXPECT_EQ(services.log, (Log{"run notepad_2Eexe"}));
}

// When the plugins take the command, the log stops after them: "quit" never reaches "close",
// although "release" is still logged first.
TEST(CommandDispatcher, PluginsSeePrefixedCommandsFirst) {
    FakeServices services;
    services.pluginsHandle = true;
    CommandDispatcher dispatcher(services);
    dispatcher.HandleMovieCommand("exec", "wcommand:quit");
    EXPECT_EQ(services.log, (Log{"release", "plugins quit"}));
}

// Arguments are read per row. "$10" is hexadecimal and beeps 16, while "abc" or nothing beeps not
// at all. A write to the registry is "lazy" unless the sender waits, in which case it is "flush".
// A close-enabled value must be some form of false or true, read from its first characters;
// "maybe" is ignored.
TEST(CommandDispatcher, PrefixedCommandTable) {
    RunCases({
        {"do", "w:messagebeep:48", {"release", "plugins messagebeep:48", "beep 48"}},
        {"do", "w:messagebeep:$10", {"release", "plugins messagebeep:$10", "beep 16"}},
        {"do", "w:messagebeep:abc", {"release", "plugins messagebeep:abc"}},
        {"do", "w:messagebeep:", {"release", "plugins messagebeep:"}},
        {"do", "w:nofullscreen", {"release", "plugins nofullscreen", "full-screen off"}},
        {"do",
         "w:writereg:Software\\T\\V=1",
         {"release", "plugins writereg:Software\\T\\V=1", "writereg Software\\T\\V=1 lazy"}},
        {"do",
         "ww:writereg:Software\\T\\V=1",
         {"plugins writereg:Software\\T\\V=1", "writereg Software\\T\\V=1 flush"}},
        {"do",
         "w:readreg:Software\\T\\V=x",
         {"release", "plugins readreg:Software\\T\\V=x", "readreg Software\\T\\V=x"}},
        {"do", "w:writevars:a=1", {"release", "plugins writevars:a=1"}},
        {"do", "w:readvars:a", {"release", "plugins readvars:a"}},
        {"do",
         "w:deletevirtualfile:Notes.txt",
         {"release", "plugins deletevirtualfile:Notes.txt", "delete file Notes.txt"}},
        {"do", "w:setcaption:", {"release", "plugins setcaption:", "caption "}},
        {"do", "w:getfocus:hasFocus,x", {"release", "plugins getfocus:hasFocus,x", "hasFocus=1"}},
        {"do", "w:setfocus", {"release", "plugins setfocus", "foreground"}},
        {"do", "w:wocloseenabled:FALSE", {"release", "plugins wocloseenabled:FALSE", "close item off"}},
        {"do", "w:wocloseenabled:trueish", {"release", "plugins wocloseenabled:trueish", "close item on"}},
        {"do", "w:wocloseenabled:maybe", {"release", "plugins wocloseenabled:maybe"}},
        // "Whole" rows need the whole text; "first n" rows only their first characters.
        {"do", "w:quitnow", {"release", "plugins quitnow"}},
        {"do", "w:setfocusplease", {"release", "plugins setfocusplease", "foreground"}},
    });
}

// The registry answer is not logged as variables but stored as the virtual file ReadReg.txt. Only
// the last log entry is checked, since the entries before it follow the prefixed pattern.
TEST(CommandDispatcher, ReadRegistryResultBecomesAVirtualFile) {
    FakeServices services;
    services.registryResult = "RegFound=key&RegValue=none";
    CommandDispatcher dispatcher(services);
    dispatcher.HandleMovieCommand("exec", "wcommand:readreg:Software\\Test\\Missing=none");
    EXPECT_EQ(services.log.back(), "file ReadReg.txt RegFound=key&RegValue=none");
}

// Close starts enabled; these flags live in the dispatcher, not in the fake's log.
TEST(CommandDispatcher, MovementPauseAndCloseEnabledState) {
    FakeServices services;
    CommandDispatcher dispatcher(services);
    dispatcher.HandleMovieCommand("exec", "wcommand:disablepredefinedmovement");
    EXPECT_TRUE(dispatcher.Movement().disabled);
    dispatcher.HandleMovieCommand("exec", "wcommand:enablepredefinedmovement");
    EXPECT_FALSE(dispatcher.Movement().disabled);
    EXPECT_TRUE(dispatcher.CloseEnabled());
    dispatcher.HandleMovieCommand("exec", "wcommand:wocloseenabled:false");
    EXPECT_FALSE(dispatcher.CloseEnabled());
}

// The starting window is 300 by 200 on a 1024 by 768 desktop. Sizes keep the left and top: 50,60
// gives 100,100,150,160. Places keep the size: right,bottom gives 724 = 1024-300 and 568 =
// 768-200, and "middle" gives 362 = (1024-300)/2. Words with spaces around them, or an unknown
// word, leave that axis where it was. Only setrect logs no "bitmaps".
TEST(CommandDispatcher, WindowGeometryCommands) {
    RunCases({
        {"rur.win.setrect", "10,20,210,120", {"bounds 10,20,210,120"}},
        {"razariva.setrect", "10,20,210,120", {"bounds 10,20,210,120"}},
        {"rur.win.setwh", "50,60", {"bounds 100,100,150,160", "bitmaps"}},
        {"razariva.setsize", "50,60", {"bounds 100,100,150,160", "bitmaps"}},
        {"razariva.setpos", "1,2", {"bounds 1,2,301,202", "bitmaps"}},
        {"rur.win.pos", "Right , Bottom", {"bounds 100,100,400,300", "bitmaps"}},
        {"rur.win.pos", "right,bottom", {"bounds 724,568,1024,768", "bitmaps"}},
        {"razariva.windowpos", "middle,top", {"bounds 362,0,662,200", "bitmaps"}},
        {"rur.win.pos", "left,sideways", {"bounds 0,100,300,300", "bitmaps"}},
        {"moveplayerto", "30,40", {"request move 30,40"}},
        {"moveplayerby", "-30,40", {"request move 70,140"}},
        {"rur.win.ontop", "TRUE", {"z topmost"}},
        {"razariva.stayontop", "false", {}},
        {"rur.win.ontop", "yes", {}},
    });
}

// Each case starts from a fresh dispatcher and fake with the default window.
TEST(CommandDispatcher, BadNumbersHugeSizesAndLongArgumentsStayOnTheDesktop) {
    RunCases({
        // A field that is no number names a variable; a missing one reads 0.
        {"rur.win.setxy", "10,abc", {"bounds 10,0,310,200", "bitmaps"}},
        {"rur.win.setxy", "", {"bounds 0,0,300,200", "bitmaps"}},
        // Sizes are kept between 0 and the largest window; places keep part of the window on the desktop.
        {"rur.win.setwh", "-50,-60", {"bounds 100,100,100,100", "bitmaps"}},
        {"rur.win.setwh", "2147483647,2147483647", {"bounds 100,100,32867,32867", "bitmaps"}},
        {"rur.win.setxy", "-100000,100000", {"bounds -268,736,32,936", "bitmaps"}},
        {"rur.win.setrect", "2147483647,-2147483648,-2147483648,2147483647", {"bounds 1024,-32735,1024,32"}},
        {"moveplayerto", "5000,5000", {"request move 992,736"}},
        {"moveplayerby", "2147483647,-2147483648", {"request move 992,-168"}},
    });
    // Worked examples for the table above. A size clamped at 32767 gives 100+32767 = 32867. A far
    // place is pulled back until 32 pixels show: left 32-300 = -268 and top 768-32 = 736. A move
    // to 5000,5000 becomes 992 = 1024-32 and 736. In the setrect case, a negative width becomes 0,
    // and the height of 32767 leaves top 32-32767 = -32735.
    FakeServices services;
    CommandDispatcher dispatcher(services);
    // Ten thousand digits in every field, a long caption, a long command name and ten thousand
    // commas. The test asks only that the width stays 300, the window still overlaps the desktop
    // across, and the empty names between the commas add at most one item.
    const std::string longText(10000, '7');
    dispatcher.HandleMovieCommand("rur.win.setxy", longText + "," + longText);
    dispatcher.HandleMovieCommand("exec", "wcommand:setcaption:" + longText);
    dispatcher.HandleMovieCommand("exec", "wcommand:messagebeep:" + longText);
    dispatcher.HandleMovieCommand(longText, longText);
    dispatcher.HandleMovieCommand("addmenuitems", std::string(10000, ','));
    EXPECT_EQ(services.bounds.Width(), 300);
    EXPECT_TRUE(services.bounds.left < 1024 && services.bounds.right > 0);
    EXPECT_LE(dispatcher.CustomItems().size(), 1u);
}

// The log order is the order in which variables are written: the "done" flag comes after the
// values, and names are used untrimmed, as " Left" shows. The cursor, buttons, work area and
// window count are the fake's own answers.
TEST(CommandDispatcher, GeometryQueriesAnswerInVariables) {
    RunCases({
        {"rur.win.getrect", "l,t,r,b", {"l=100", "r=400", "t=100", "b=300"}},
        {"razariva.getpos", "x,y", {"x=100", "y=100"}},
        {"rur.win.getwh", "w,h", {"w=300", "h=200"}},
        {"razariva.getcursorpos", "cx,cy", {"cx=5", "cy=6"}},
        {"razariva.getmousebuttons", "L,R", {"L=down", "R=up"}},
        {"getdesktoprectangle", "d,l,t,r,b", {"l=0", "t=0", "r=1024", "b=768", "d=1"}},
        {"getworkarea", "done,l,t,r,b", {"l=0", "t=0", "r=1024", "b=738", "done=1"}},
        {"getplayerrectangle", "d,l,t,r,b", {"l=100", "t=100", "r=400", "b=300", "d=1"}},
        {"getnrwindows", "d,n", {"n=2", "d=1"}},
        {"getwindowrectangle", "d,0,l,t,r,b", {"d=0"}},
        {"getwindowrectangle", "d,1,l,t,r,b", {"d=0"}},  // no list before "getnrwindows"
        // Variable names are used as given.
        {"getplayerrectangle",
         "Done, Left,top,right,bottom",
         {" Left=100", "top=100", "right=400", "bottom=300", "Done=1"}},
    });
    // A fresh dispatcher, because the window list is kept by the dispatcher and is only filled by
    // "getnrwindows".
    FakeServices services;
    CommandDispatcher dispatcher(services);
    dispatcher.HandleMovieCommand("getnrwindows", "d,n");
    services.log.clear();
    // The index field may name a variable; "which" holding 2 picks the fake's second window,
    // answered as 5,6,7,8.
    services.variables["which"] = "2";
    dispatcher.HandleMovieCommand("getwindowrectangle", "d,which,l,t,r,b");
    EXPECT_EQ(services.log, (Log{"l=5", "t=6", "r=7", "b=8", "d=1"}));
    // Index 3 lies past the two listed windows, so only the flag is written, as 0.
    dispatcher.HandleMovieCommand("getwindowrectangle", "d2,3,l,t,r,b");
    EXPECT_EQ(services.variables["d2"], "0");
    // With the fake giving no windows, the count fails with flag 0 and the kept list is emptied.
    services.windows.reset();
    dispatcher.HandleMovieCommand("getnrwindows", "d3,n3");
    EXPECT_EQ(services.variables["d3"], "0");
    EXPECT_TRUE(dispatcher.WindowRects().empty());
}

// One dispatcher serves the whole table, so each row also depends on the record left by the row
// before it.
TEST(CommandDispatcher, MovementCommandsChangeTheRecord) {
    FakeServices services;
    CommandDispatcher dispatcher(services);
    struct Case {
        const char* args;
        int32_t mode;
        const char* name;
        const char* parameter;
    } cases[] = {
        {"Follow The Mouse Cursor", 4, "followthemousecursor", "5"},  // the name is read again as parameter: 5
        {"bouncing,7", 3, "bouncing", "7"},
        {"on_top_of_other_windows,$A", 2, "ontopofotherwindows", "10"},
        {"random,9", 1, "random", "0"},
        {"throwing", 5, "throwing", "0"},
        {"sideways,3", 5, "throwing", "0"},  // unknown behaviours change nothing
        {"NONE", 0, "none", "0"},
    };
    // Names are compared without case, spaces or underscores and read back in that form. "$A" is
    // hexadecimal and gives 10, while "random" answers parameter 0 though 9 was given. The
    // "sideways" row expects the mode and name set by "throwing" just before it.
    for (const Case& c : cases) {
        dispatcher.HandleMovieCommand("setmovement", c.args);
        EXPECT_EQ(services.record.Get(fields::MovementMode), c.mode) << c.args;
        dispatcher.HandleMovieCommand("getmovement", "b,p");
        EXPECT_EQ(services.variables["b"], c.name) << c.args;
        EXPECT_EQ(services.variables["p"], c.parameter) << c.args;
    }
    // One bounce value sets both the horizontal and vertical step.
    dispatcher.HandleMovieCommand("setmovement", "bouncing,12");
    EXPECT_EQ(dispatcher.Movement().stepX, 12);
    EXPECT_EQ(dispatcher.Movement().stepY, 12);
    // Writing mode 9 straight into the record bypasses the dispatcher's checks, so that
    // getmovement meets a mode it cannot name.
    services.record.Set(fields::MovementMode, 9);
    services.variables.clear();
    dispatcher.HandleMovieCommand("getmovement", "b,p");
    EXPECT_TRUE(services.variables.empty()) << "a mode outside 0 to 5 answers nothing";
    // Through a prefixed "exec" the event arguments are the whole text: no behaviour of that name.
    dispatcher.HandleMovieCommand("exec", "wcommand:setmovement:bouncing");
    // Mode 9 remains, showing that the prefixed call set nothing.
    EXPECT_EQ(services.record.Get(fields::MovementMode), 9);
}

// The preferences before the first change are saved once. "Always On Top" and "2" change them, and
// "standard_behavior" brings back the saved 0 and 0, not the values of the call just before it.
TEST(CommandDispatcher, PlayerBehaviourSavesAndRestoresThePreferences) {
    FakeServices services;
    services.record.Set(fields::KeepAtBottom, 0);
    services.alwaysOnTop = 0;
    CommandDispatcher dispatcher(services);
    dispatcher.HandleMovieCommand("setplayerbehavior", "Always On Top");
    EXPECT_EQ(services.alwaysOnTop, 1);
    dispatcher.HandleMovieCommand("setplayerbehavior", "2");
    EXPECT_EQ(services.alwaysOnTop, 0);
    EXPECT_EQ(services.record.Get(fields::KeepAtBottom), 1);
    services.log.clear();
    dispatcher.HandleMovieCommand("setplayerbehavior", "standard_behavior");
    EXPECT_EQ(services.alwaysOnTop, 0) << "the values before the first change come back";
    EXPECT_EQ(services.record.Get(fields::KeepAtBottom), 0);
    EXPECT_EQ(services.log, (Log{"always on top 0", "z not topmost"}));
    services.log.clear();
    // Keeping the window at the bottom logs the bottom z-order twice, and an unknown behaviour
    // name reaches no service.
    dispatcher.HandleMovieCommand("setplayerbehavior", "alwaysatbottom");
    EXPECT_EQ(services.log, (Log{"always on top 0", "z bottom", "z bottom"}));
    services.log.clear();
    dispatcher.HandleMovieCommand("setplayerbehavior", "upsidedown");
    EXPECT_TRUE(services.log.empty());
}

// While the z-order fails, each request tries again. Once it works, the style is recorded, and a
// second identical request does nothing.
TEST(CommandDispatcher, StayOnTopRecordsTheStyleOnlyWhenTheWindowTookIt) {
    FakeServices services;
    services.zOrderWorks = false;
    CommandDispatcher dispatcher(services);
    dispatcher.HandleMovieCommand("rur.win.ontop", "true");
    dispatcher.HandleMovieCommand("rur.win.ontop", "true");
    EXPECT_EQ(services.log, (Log{"z topmost", "z topmost"}));
    services.zOrderWorks = true;
    services.log.clear();
    dispatcher.HandleMovieCommand("rur.win.ontop", "true");
    dispatcher.HandleMovieCommand("rur.win.ontop", "true");
    EXPECT_EQ(services.log, (Log{"z topmost"}));
}

// Names are trimmed and compared without case. "A, B ,a" keeps two items, and "b" checks "B". A
// rename needs a present old name and a non-empty new one. Menu commands change only the
// dispatcher's list.
TEST(CommandDispatcher, CustomMenuItems) {
    FakeServices services;
    CommandDispatcher dispatcher(services);
    dispatcher.HandleMovieCommand("addmenuitems", "A, B ,a");
    ASSERT_EQ(dispatcher.CustomItems().size(), 2u);
    EXPECT_EQ(dispatcher.CustomItems()[0].text, "A");
    EXPECT_EQ(dispatcher.CustomItems()[1].text, "B");
    dispatcher.HandleMovieCommand("checkmenuitems", "b,missing");
    EXPECT_TRUE(dispatcher.CustomItems()[1].checked);
    dispatcher.HandleMovieCommand("uncheckmenuitems", "B");
    EXPECT_FALSE(dispatcher.CustomItems()[1].checked);
    dispatcher.HandleMovieCommand("renmenuitem", " a , Alpha ");
    EXPECT_EQ(dispatcher.CustomItems()[0].text, "Alpha");
    dispatcher.HandleMovieCommand("renmenuitem", "Alpha,");
    dispatcher.HandleMovieCommand("renmenuitem", "missing,X");
    EXPECT_EQ(dispatcher.CustomItems()[0].text, "Alpha");
    dispatcher.HandleMovieCommand("delmenuitems", "alpha,b");
    EXPECT_TRUE(dispatcher.CustomItems().empty());
    EXPECT_TRUE(services.log.empty()) << "menu commands act on the list only";
    // Thousands of items, each added once whatever its case; commands on items that are not there change nothing.
    std::string many;
    // Builds "Item0,Item1,…,Item9999"; the second call repeats two names in other case, so the
    // count must stay 10000.
    for (int i = 0; i < 10000; ++i) {
        many += (i ? "," : "") + ("Item" + std::to_string(i));
    }
    dispatcher.HandleMovieCommand("addmenuitems", many);
    dispatcher.HandleMovieCommand("addmenuitems", "ITEM9999,item0");
    ASSERT_EQ(dispatcher.CustomItems().size(), 10000u);
    // "Item10000" does not exist and is skipped, while "item9999" checks the last item.
    dispatcher.HandleMovieCommand("checkmenuitems", "item9999,Item10000");
    dispatcher.HandleMovieCommand("delmenuitems", "nothing");
    EXPECT_TRUE(dispatcher.CustomItems().back().checked);
    EXPECT_EQ(dispatcher.CustomItems().size(), 10000u);
}

// Each step sets whether the fake is already full screen and the record's FullScreen field, then
// expects the log. With the record at 1, "true" does nothing. An empty argument only enters. A new
// mode while full screen leaves and re-enters.
TEST(CommandDispatcher, FullScreenCommand) {
    struct Step {
        const char* args;
        bool activeBefore;
        int32_t recordFullScreen;
        Log expected;
    } steps[] = {
        {"false", true, 0, {"full-screen off"}},
        {"TRUE", false, 0, {"full-screen on"}},
        {"true", false, 1, {}},
        {"", false, 0, {"full-screen on"}},
        {"", true, 0, {}},
        {"800,600,16", true, 0, {"full-screen off", "full-screen on"}},
        {"800,600", false, 0, {"full-screen on"}},  // the same mode: only entered
        {"800,600,0", true, 0, {}},                 // bits 0 never differ
        {"0,600", false, 0, {"full-screen on"}},    // no mode without both sizes
    };
    FakeServices services;
    CommandDispatcher dispatcher(services);
    // One dispatcher serves all steps, so the requested mode checked afterwards is 800x600x16 from
    // the sixth step; the later "800,600,0" and "0,600" steps left it unchanged.
    for (const Step& s : steps) {
        services.log.clear();
        services.fullScreen = s.activeBefore;
        services.record.Set(fields::FullScreen, static_cast<uint8_t>(s.recordFullScreen));
        dispatcher.HandleMovieCommand("fullscreen", s.args);
        EXPECT_EQ(services.log, s.expected) << s.args;
    }
    EXPECT_EQ(dispatcher.RequestedDisplayMode().width, 800);
    EXPECT_EQ(dispatcher.RequestedDisplayMode().height, 600);
    EXPECT_EQ(dispatcher.RequestedDisplayMode().bitsPerPixel, 16);
    // The mode is held by the dispatcher only; the record's display-mode field reads -1.
    EXPECT_EQ(services.record.Get(fields::FullScreenDisplayMode), -1);
}

// Values are trimmed and read without case, and anything other than true or false is ignored. The
// balloon's icon word becomes the flag number the fake logs, and "trace" reaches no service.
TEST(CommandDispatcher, OtherNamedCommands) {
    RunCases({
        {"allowscale", "true", {"scale showAll"}},
        {"allowscale", " FALSE ", {"scale noScale"}},
        {"allowscale", "maybe", {}},
        {"quit", "", {"close"}},
        {"trace", "anything", {}},
        {"setup", "", {"setup"}},
        {"minimize", "", {"minimize"}},
        {"restore", "", {"restore"}},
        {"joystick2disabled", "", {"joysticks on,off"}},
        {"joystick1disabled", "", {"joysticks off,on"}},
        {"balloon", "Hello,Title,warning,false", {"balloon Title 18"}},
        {"balloon", "Hello,Title,question", {"balloon Title 1"}},
    });
    // The path is split at its last dot into target and label. A name with no dot clears the
    // target.
    FakeServices services;
    CommandDispatcher dispatcher(services);
    dispatcher.HandleMovieCommand("rur.event.spritebound", "_root.clip.onBounds,box");
    EXPECT_EQ(dispatcher.BoundsTarget(), "_root.clip");
    EXPECT_EQ(dispatcher.BoundsLabel(), "onBounds");
    EXPECT_EQ(dispatcher.BoundsObject(), "box");
    dispatcher.HandleMovieCommand("razariva.setboundsfunction", "label");
    EXPECT_EQ(dispatcher.BoundsTarget(), "");
    EXPECT_EQ(dispatcher.BoundsLabel(), "label");
    // Any of these drag commands sets DragWithMovie. A value that is neither true nor false, such
    // as "no", leaves it unchanged.
    dispatcher.HandleMovieCommand("dragwindow", " True ");
    EXPECT_EQ(services.record.Get(fields::DragWithMovie), 1);
    dispatcher.HandleMovieCommand("rur.win.clicktomove", "no");
    EXPECT_EQ(services.record.Get(fields::DragWithMovie), 1);
    dispatcher.HandleMovieCommand("razariva.dragwindow", "false");
    EXPECT_EQ(services.record.Get(fields::DragWithMovie), 0);
    // Text is cut to 255 characters and the title to 63. "none" gives no icon flags, and the
    // timeout comes out as 10000 ms.
    const commands::BalloonRequest balloon =
        commands::MakeBalloon(std::string(300, 't'), std::string(100, 'T'), "none", "true");
    EXPECT_EQ(balloon.text.size(), 255u);
    EXPECT_EQ(balloon.title.size(), 63u);
    EXPECT_EQ(balloon.infoFlags, 0u);
    EXPECT_EQ(balloon.timeoutMs, 10000u);
}

// A key given as a number is used as that number. A single character gives its character code, so
// "A" gives 65 and "0" gives 48, while "$20" is hexadecimal 32. Text that is neither, or nothing,
// leaves the key unchanged.
TEST(CommandDispatcher, NotificationSettings) {
    FakeServices services;
    services.variables["menuKey"] = "32";
    CommandDispatcher dispatcher(services);
    dispatcher.HandleMovieCommand("setdragnotificationkey", "17");
    EXPECT_EQ(dispatcher.Notifications().dragKey, 17);
    dispatcher.HandleMovieCommand("setdragnotificationkey", "A");
    EXPECT_EQ(dispatcher.Notifications().dragKey, 65);
    dispatcher.HandleMovieCommand("setdragnotificationkey", "abc");
    EXPECT_EQ(dispatcher.Notifications().dragKey, 65) << "no integer: unchanged";
    dispatcher.HandleMovieCommand("setdragnotificationkey", "");
    EXPECT_EQ(dispatcher.Notifications().dragKey, 65);
    dispatcher.HandleMovieCommand("setresizenotificationkey", "0");
    EXPECT_EQ(dispatcher.Notifications().resizeKey, 48);
    dispatcher.HandleMovieCommand("setdocknotificationkey", "$20");
    EXPECT_EQ(dispatcher.Notifications().dockKey, 32);
    dispatcher.HandleMovieCommand("setmovenotificationkey", "00");
    EXPECT_EQ(dispatcher.Notifications().moveKey, 0);
    // The menu key field names a variable ("menuKey" holds 32); the second field is the variable
    // to be set.
    dispatcher.HandleMovieCommand("setmenunotification", "menuKey,chosen");
    EXPECT_EQ(dispatcher.Notifications().menuKey, 32);
    EXPECT_EQ(dispatcher.Notifications().menuVar, "chosen");
    // Variable names are stored as given, spaces included, and an empty argument clears the name.
    dispatcher.HandleMovieCommand("setdragnotification", " Drag Var ");
    dispatcher.HandleMovieCommand("setwidthnotification", "w");
    dispatcher.HandleMovieCommand("setheightnotification", "h");
    dispatcher.HandleMovieCommand("setdocknotification", "dock");
    dispatcher.HandleMovieCommand("setmovenotificationhorizontal", "mx");
    dispatcher.HandleMovieCommand("setmovenotificationvertical", "my");
    const commands::NotificationSettings& n = dispatcher.Notifications();
    EXPECT_EQ(n.dragVar, " Drag Var ");
    EXPECT_EQ(n.widthVar, "w");
    EXPECT_EQ(n.heightVar, "h");
    EXPECT_EQ(n.dockVar, "dock");
    EXPECT_EQ(n.moveHorzVar, "mx");
    EXPECT_EQ(n.moveVertVar, "my");
    dispatcher.HandleMovieCommand("setmovenotificationvertical", "");
    EXPECT_EQ(dispatcher.Notifications().moveVertVar, "");
}

// Each rectangle is kept so that at least 32 pixels show on a 1000 by 800 desktop. {-90,900} moves
// to left -68 = 32-100 and top 768 = 800-32. A window narrower than 32 is pulled wholly inside. A
// negative width becomes 0 and a height of 40000 becomes 32767.
TEST(CommandDispatcher, KeepOnDesktop) {
    const commands::Rect desktop{0, 0, 1000, 800};
    struct Case {
        commands::Rect in;
        commands::Rect out;
    } cases[] = {
        {{10, 20, 110, 220}, {10, 20, 110, 220}},
        {{-68, -50, 32, 50}, {-68, -50, 32, 50}},     // 32 pixels still inside: allowed
        {{-90, 900, 10, 1000}, {-68, 768, 32, 868}},  // pulled back until 32 pixels show
        {{990, 5, 1010, 25}, {980, 5, 1000, 25}},     // a small window wholly inside
        {{0, 0, -5, 40000}, {0, 0, 0, 32767}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(commands::KeepOnDesktop(c.in, desktop), c.out) << c.in.left << "," << c.in.top;
    }
}

}  // namespace
