// The small windows the server opens: text entry, book, sign, profile, hue picker and the
// quest arrow; registers the packets that open and fill them.
#pragma once

namespace ServerWindows {
void RegisterPackets();
}  // namespace ServerWindows
