// The client's answers to the main loop: what each tick step and each routed input does in
// the subsystems that exist, and the network objects of the session with the login
// sequence.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/AppHooks.h"
#include "platform/Window.h"

class CNetInfo;
class CGMSSock;
class CLoginSession;
class LoginWindows;
class AutoLoginWindows;
class LoginCommands;
struct Rect;
class CGump;

class ClientHooks : public AppHooks {
public:
    explicit ClientHooks(platform::Window& window);
    ~ClientHooks() override;
    void DrawFrame() override;
    void ResumeDisplay() override;
    // The frames drawn and presented so far.
    uint64_t FramesDrawn() const { return framesDrawn_; }
    void LayoutGameArea(int width, int height) override;
    void WalkByMouse() override;
    void PlayerMovement() override;
    void ObjectMovement() override;
    // In the world, the arrow and page keys walk (screen directions of the game area).
    bool WalkKey(uint16_t vk, bool repeat) override;
    void ExpireObjectLabels() override;
    // Writes "ZNShot<n>.png" into the report log's folder.
    void Screenshot() override;
    // Writes the world snapshot to the file named by "ZN_WORLD_DUMP".
    void DumpWorld(uint64_t ticks) override;
    // The journal window (type 7); other types are left to their windows' owners.
    void OpenGump(int type) override;

    // The network objects, created at their start-up steps.
    void CreateNetInfo();          // the sockets library
    void CreateMessengerSocket();  // the secondary socket (replacing an existing one)
    void CreateMainSocket();       // the main client socket
    // Creates the login sequence with its windows (automatic ones when ZN_AUTOLOGIN is set)
    // and opens the login window.
    void StartLogin();
    // The version the login sequence reports to servers.
    std::string clientVersion;
    // The exit: the login sequence, the main client socket, the sockets library and the
    // secondary socket, in that order.
    void ReleaseNetwork();

    // The main loop's socket pass, and the sockets its wait wakes for.
    bool SocketPass();
    void WaitSources(std::vector<platform::WaitSource>& out);

    bool InWorld() override;
    void SendKeepAlive() override;

    // The gumps: the framework's hooks and the frame's gump pass (set up by the constructor,
    // taken down by the destructor), their per-step update and their input. At the login
    // stage every key goes to the gumps; in the world only while one has the focus or is
    // modal.
    void UpdateGumps() override;
    // The desktop: saved before the quit (and by the macro), its waiting containers asked
    // for once per tick step.
    void SaveDesktop() override;
    void PendingGumpRequests() override;
    bool GumpsModal() override;
    bool GumpHasKeyboardFocus() override;
    // At the login stage every key is for the windows; in the world only a text entry field.
    bool TextFieldHasFocus() override;
    void GumpKey(uint16_t key) override;
    void SpeechChar(char16_t ch) override;
    void MouseButton(MouseButtonKind button, bool down, int x, int y, int clicks) override;
    void MouseMove(int x, int y) override;
    void MouseWheel(int notches, int x, int y) override;
    // The mouse: the per-frame update (the game area made while in the world), the cursor
    // timer's moves and the cursor's own pictures between frames.
    void UpdateMouse() override;
    bool HasCursorTimerWork() override { return true; }
    void CursorTimer(int x, int y) override;
    void PresentCursor() override;
    bool DrawsCursor() override;
    // Keys and characters outside any window go to the speech line.
    void SpeechKey(uint16_t vk, bool ctrl, bool alt) override;
    // Sends the speech lines the spam limiter held back, once the allowance drained.
    void ReleaseQueuedSpeech() override;
    // Macros: a bound key starts its macro; the runner advances once per update.
    bool RunMacroForKey(uint16_t vk, bool ctrl, bool alt, bool shift) override;
    void MacroStep() override;
    void WeatherStep() override;
    // The music and sound service steps, the end of a song and the window menu's toggles.
    void MusicStep() override;
    void SoundStep() override;
    void MusicEnded() override;
    void MusicToggled(bool on) override;
    void SoundToggled(bool on) override;
    // Tab: asks the server for war or peace (0x72).
    void SetWarMode(bool on) override;
    void ToggleWarMode() override;

private:
    // Compares the open gumps with the ones last drawn and marks the screen they cover (then
    // and now) for redrawing when anything about them changed.
    void NoteGumpChanges();

    platform::Window& window_;
    bool presentPending_ = true;
    uint32_t cursorShown_ = 0;  // tick of the last picture made for the cursor alone
    uint64_t framesDrawn_ = 0;  // the next world step draws and presents even with nothing dirty
    std::string gumpState_;
    std::vector<Rect> gumpRects_;
    // The top-level gumps last seen (with their class, as an address may be taken again by
    // the next gump), for the open and close lines.
    std::vector<std::pair<const CGump*, std::string>> gumpTops_;
    std::unique_ptr<LoginCommands> commands_;  // outlives the windows that call it

    std::unique_ptr<CNetInfo> netInfo_;
    std::unique_ptr<CGMSSock> messenger_;
    std::unique_ptr<LoginWindows> windows_;
    AutoLoginWindows* autoWindows_ = nullptr;  // windows_ when they answer by themselves
    std::unique_ptr<CLoginSession> session_;
};
