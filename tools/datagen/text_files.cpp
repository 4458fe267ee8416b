// Writes the configuration, login, per-character, speech, filter, key, macro and layout files.
#include "ByteWriter.h"
#include "DataSet.h"
#include "World.h"

#include <cstdio>
#include <string>

namespace datagen {

namespace {

const char* const kKeyNames[89] = {
    "",       "Esc",    "1",      "2",     "3",      "4",     "5",      "6",      "7",      "8",
    "9",      "0",      "-",      "=",     "Backspace", "Tab", "Q",     "W",      "E",      "R",
    "T",      "Y",      "U",      "I",     "O",      "P",     "[",      "]",      "Enter",  "Ctrl",
    "A",      "S",      "D",      "F",     "G",      "H",     "J",      "K",      "L",      ";",
    "'",      "`",      "Shift",  "\\",    "Z",      "X",     "C",      "V",      "B",      "N",
    "M",      ",",      ".",      "/",     "Right Shift", "Num *", "Alt", "Space", "Caps Lock", "F1",
    "F2",     "F3",     "F4",     "F5",    "F6",     "F7",    "F8",     "F9",     "F10",    "Num Lock",
    "Scroll Lock", "Num 7", "Num 8", "Num 9", "Num -", "Num 4", "Num 5", "Num 6", "Num +", "Num 1",
    "Num 2",  "Num 3",  "Num 0",  "Num Del", "Sys Req", "",    "<",      "F11",    "F12",
};

std::string ZnCfg() {
    return "; main configuration of the synthetic data set\r\n"
           "CdRomDataPath=.\r\n"
           "HdUsage=max\r\n"
           "CacheSize=4\r\n"
           "PlayerName=Aldren\r\n"
           "LoginServerFile=login.cfg\r\n"
           "UseVerData=on\r\n"
           "ShowIntroAnim=off\r\n"
           "ClientFirstLaunch=no\r\n"
           "ClientLogin=2\r\n"
           "DefaultChar=0\r\n"
           "GamePlayWindowSize=640x480\r\n"
           "FullScreenRes=640x480\r\n"
           ";------------------------------\r\n"
           "Sound=on\r\n"
           "Music=on\r\n"
           "Footsteps=on\r\n"
           "AllowPathfind=on\r\n"
           "HoldTabForCombat=on\r\n"
           "OffsetGumps=on\r\n"
           "AutoArrangeMinimized=on\r\n"
           "FullScreen=off\r\n"
           "UseToolTips=on\r\n"
           "PopupHelpEnabled=on\r\n"
           "ColoredLighting=on\r\n"
           "AlwaysRun=off\r\n"
           "SoundVol=200\r\n"
           "MusicVol=160\r\n";
}

// Speech keywords: ids and patterns in the three pattern forms (whole, suffix, prefix, inside).
void Speech(ByteWriter& w) {
    const std::pair<uint16_t, const char*> words[] = {
        {0x0000, "*bank*"}, {0x0001, "*balance*"}, {0x0010, "vendor buy"}, {0x0011, "*buy"},
        {0x0020, "guards*"}, {0x0021, "*help*"},   {0x0030, "hail"},       {0x0040, "*train*"},
    };
    for (const auto& k : words) {
        std::string text = k.second;
        w.U8(k.first >> 8);
        w.U8(k.first);
        w.U8(text.size() >> 8);
        w.U8(text.size());
        w.Raw(text);
    }
}

void Obscene(ByteWriter& w) {
    for (const char* word : {"darn", "blast", "rats"}) {
        for (const char* c = word; *c; ++c) w.U16(static_cast<unsigned char>(*c) + kObscenityOffset);
        w.U16(13 + kObscenityOffset);
        w.U16(10 + kObscenityOffset);
    }
}

void DesktopLayout(ByteWriter& w) {
    auto xy = [&](int type, int x, int y) {
        w.U8(type);
        w.I32(x);
        w.I32(y);
    };
    w.U32(0);  // serial: the new-player layout belongs to no character
    xy(16, 0, 0);
    w.I32(0); w.I32(0); w.I32(640); w.I32(480); w.U8(0);  // window left, top, screen size, maximized
    xy(0, 400, 20); w.U8(0);                                 // paperdoll
    xy(1, 20, 20); w.U8(0);                                  // status
    xy(2, 20, 300); w.U8(1); w.U16(272); w.U16(300);         // journal, minimized
    xy(15, 540, 380); w.U8(0);                               // radar, small
    xy(3, 400, 300); w.U32(0); w.U8(0);                      // a container: the backpack's place
    xy(4, 100, 60); w.U8(0); w.U16(345); w.U16(300);         // skills
    xy(9, 100, 100);                                         // help window
    xy(10, -1, -1);                                          // chat never placed
    w.I32(640); w.I32(480); w.I32(200); w.I32(120); w.I32(0); w.I32(0);
}

}  // namespace

void WriteTextFiles(DataSet& set) {
    set.AddText("zn.cfg", ZnCfg());
    set.AddText("login.cfg", "; login servers\r\nLoginServer=127.0.0.1," + std::to_string(kLoginPort) + "\r\n");
    set.Set("login_server", "127.0.0.1," + std::to_string(kLoginPort));
    set.Set("login_port", std::to_string(kLoginPort));

    ByteWriter chardata;
    for (int i = 0; i < 5; ++i) chardata.U16(690);
    for (int i = 0; i < 5; ++i) chardata.U16(549);
    set.Add("chardata.mul", std::move(chardata.Bytes()));

    ByteWriter speech;
    Speech(speech);
    set.Add("speech.mul", std::move(speech.Bytes()));

    ByteWriter obscene;
    Obscene(obscene);
    set.Add("znobscene.lst", std::move(obscene.Bytes()));
    char offset[16];
    std::snprintf(offset, sizeof offset, "0x%X", kObscenityOffset);
    set.Set("obscenity_offset", offset);

    ByteWriter ignore;
    const std::pair<const char*, uint32_t> ignored[] = {{"Loudmouth", 0x00000123}, {"Pest", 0x00000456}};
    for (const auto& i : ignored) {
        ignore.Text(i.first, 30);
        ignore.U32(i.second);
    }
    set.Add("ignore.lst", std::move(ignore.Bytes()));

    std::string keys;
    for (const char* k : kKeyNames) keys += std::string(k) + "\n";
    set.AddText("keynames.txt", keys);
    set.AddText("macros.txt",
                "F1 0 1 0\nSay Hail and well met!\n########\n"
                "F2 0 0 0\nOpen Paperdoll\n########\n"
                "F3 1 0 0\nUseSkill Hiding\n########\n"
                "F4 0 0 1\nWalk N\nDelay 5\nWalk N\n########\n"
                "F5 0 0 0\nWar/Peace\n########\n"
                "F6 0 0 0\nOpen Backpack\n########\n"
                // One key per speech mode, and a line that goes in the keyword form.
                "F7 0 0 0\nEmote waves\n########\n"
                "F8 0 0 0\nWhisper a secret\n########\n"
                "F9 0 0 0\nYell Guards!\n########\n"
                "F10 0 0 0\nSay bank balance please\n########\n"
                "J 1 0 0\nOpen Journal\n########\n"
                // Every other action word, ten to a macro, behind Ctrl+Alt.
                "A 1 1 0\nWalk NE\nWar/Peace\nPaste\nOpen Journal\nClose Journal\nMinimize Status\n"
                "Maximize Status\nOpenDoor\nLastSkill\nCastSpell Light\n########\n"
                "B 1 1 0\nLastSpell\nLastObject\nBow\nSalute\nAllNames\nLastTarget\nTargetSelf\n"
                "Arm/Disarm RightHand\nWaitForTarg\nTargetNext\n########\n"
                "C 1 1 0\nAttackLast\nDelay 3\nCircleTrans\nCommand\nCloseGumps\nAlwaysRun\nSaveDesktop\n"
                "KillGumpOpen\nWresDisarm\nWresStun\n########\n"
                "Q 1 1 1\nQuitGame\n########\n"
                // A key name keynames.txt does not have: skipped with its actions.
                "NoSuchKey 0 0 0\nSay never sent\n########\n"
                // Eleven actions: one more than a macro holds.
                "D 1 1 0\nSay one\nSay two\nSay three\nSay four\nSay five\nSay six\nSay seven\n"
                "Say eight\nSay nine\nSay ten\nSay eleven\n########\n"
                // Read after the refused ones: still bound.
                "E 1 1 0\nSay still here\n########\n");

    ByteWriter desktop;
    DesktopLayout(desktop);
    set.Add("desktop.nwb", std::move(desktop.Bytes()));
    // The slot file of DefaultChar 0 belongs to no character (serial 0), so a first login
    // with this set keeps a bare screen; a test of the new-player layout removes it.
    ByteWriter slot;
    slot.U32(0);
    slot.U8(9); slot.I32(0); slot.I32(0);
    set.Add("desktop.zn1", std::move(slot.Bytes()));
}

}  // namespace datagen
