// The party table kept from the server's party messages (0xBF sub-command 6): the members and
// their health bars in two columns, the party's chat lines, and the pending invitation.
#include <new>
#include <string>

#include "core/Config.h"
#include "core/ZNReport.h"
#include "net/ClientRequests.h"
#include "net/PacketReader.h"
#include "ui/GeneralInfoUi.h"
#include "ui/GumpKinds.h"
#include "ui/GumpManager.h"
#include "ui/IncomingText.h"
#include "ui/StatusGump.h"
#include "world/Mobile.h"
#include "world/ObjectManager.h"

namespace {

constexpr uint16_t kPartySub = 6;
// Member names are cut to 31 characters. A chat line reads at most 2048 UTF-16 units. The status
// bars fill five rows per column.
constexpr size_t kNameMax = 31;
constexpr size_t kMessageMax = 2048;
constexpr int kColumnRows = 5;

// Actions 3, 4 and 5 share the chat handling; any other action number is ignored.
enum Action : uint8_t { kMemberList = 1, kMemberRemoved = 2, kTell = 3, kMessage = 4, kMessageAlt = 5, kInvite = 7 };

struct PartyState {
    std::vector<Party::Member> members;
    // This holds the inviting leader's serial, with 0 meaning no invitation pending.
    uint32_t invitation = 0;
};

PartyState& S() {
    // The state is built on first use, and ResetParty replaces it whole.
    static PartyState s;
    return s;
}

// Refills the table in the order given (serials past the tenth are left out), asks for every
// member's status, and gives each known member without a bar one in the two columns.
void Refill(const std::vector<uint32_t>& serials) {
    PartyState& s = S();
    s.members.clear();
    CObjectManager::party.clear();
    for (uint32_t serial : serials) {
        // Serials past Party::kMaxMembers are dropped, and the object manager's party list is kept
        // to the same order.
        if (s.members.size() >= size_t(Party::kMaxMembers)) break;
        s.members.push_back({serial, {}});
        CObjectManager::party.push_back(serial);
    }
    for (size_t i = 0; i < s.members.size(); ++i) {
        Party::Member& member = s.members[i];
        CMobile* m = CObjectManager::FindMobile(member.serial);
        // A member who is not in the world still gets a table row and a status request.
        if (!m) {
            member.name = "<Not Online>";
        } else {
            member.name = m->name.substr(0, kNameMax);
            CStatusGump* bar = StatusWindows::Find(m);
            if (bar) {
                bar->Refresh();
            } else if ((bar = new (std::nothrow) CStatusGump(m, true)) != nullptr) {
                bar->AddGump(nullptr);
                // The ninth member (index 8) goes to column 1, row 3, offset by whole minimized
                // bar sizes from the screen origin.
                const int column = int(i) / kColumnRows, row = int(i) % kColumnRows;
                bar->x = bar->minimizedX = bar->restoreX = column * bar->minimizedWidth;
                bar->y = bar->minimizedY = bar->restoreY = row * bar->minimizedHeight;
                bar->MarkForRedraw();
            }
        }
        ClientRequests::StatusRequest(ClientRequests::kStatus, member.serial);
    }
}

void CloseBarOf(uint32_t serial) {
    if (CMobile* m = CObjectManager::FindMobile(serial))
        if (CStatusGump* bar = StatusWindows::Find(m)) delete bar;
}

std::vector<uint32_t> ReadSerials(CPacketReader& r, int count) {
    std::vector<uint32_t> serials;
    for (int i = 0; i < count; ++i) {
        const uint32_t serial = r.Get32();
        // Reading stops at the first failed read, and callers check r.Failed() to reject the whole
        // list.
        if (r.Failed()) break;
        serials.push_back(serial);
    }
    return serials;
}

void PartyCommand(CClientSock&, CPacketReader& r) {
    const uint8_t action = r.Get8();
    if (r.Failed()) {
        ZNReport::error("Party: a party message without its action; ignored.\n");
        return;
    }
    PartyState& s = S();
    switch (action) {
        case kMemberList: {
            const int count = r.Get8();
            std::vector<uint32_t> serials = ReadSerials(r, count);
            if (r.Failed()) {
                // A short list is ignored, leaving the previous table unchanged.
                ZNReport::error("Party: the member list names %d members but holds fewer; ignored.\n", count);
                return;
            }
            Refill(serials);
            break;
        }
        case kMemberRemoved: {
            const int count = r.Get8();
            const uint32_t removed = r.Get32();
            std::vector<uint32_t> serials = ReadSerials(r, count);
            if (r.Failed()) {
                ZNReport::error("Party: a removal with a short member list; ignored.\n");
                return;
            }
            // The leader is taken as the first member of the table held before this message.
            const uint32_t leader = s.members.empty() ? 0 : s.members.front().serial;
            const uint32_t self = CObjectManager::player ? CObjectManager::player->serial : 0;
            // Losing the leader or the player ends the party here: the table is cleared and the
            // bars of the listed members are closed.
            if (removed != leader && removed != self) {
                Refill(serials);
                CloseBarOf(removed);
            } else {
                s.members.clear();
                CObjectManager::party.clear();
                for (uint32_t serial : serials) CloseBarOf(serial);
            }
            break;
        }
        case kTell:
        case kMessage:
        case kMessageAlt: {
            const uint32_t sender = r.Get32();
            if (r.Failed()) return;
            std::u16string text;
            // Text runs until a NUL, the end of the packet or the length cap. A trailing odd byte
            // is left unread.
            while (text.size() < kMessageMax && r.Remaining() >= 2) {
                const char16_t c = char16_t(r.Get16());
                if (c == 0) break;
                text += c;
            }
            std::string name;
            for (const Party::Member& m : s.members)
                if (m.serial == sender) name = m.name;
            std::u16string line = u"[";
            for (char c : name) line += char16_t(uint8_t(c));
            line += u"]: ";
            line += text;
            IncomingText::ShowSystem(line, uint16_t(Config::PartyMessageColor));
            break;
        }
        case kInvite: {
            const uint32_t leader = r.Get32();
            if (r.Failed()) return;
            // A later invitation replaces an earlier one.
            s.invitation = leader;
            break;
        }
        default: break;
    }
}

}  // namespace

namespace Party {
const std::vector<Member>& Members() { return S().members; }
uint32_t Invitation() { return S().invitation; }
void ClearInvitation() { S().invitation = 0; }
}  // namespace Party

namespace StatusWindows {

void RegisterPackets() { UiGeneralInfo::Register(kPartySub, PartyCommand); }

void ResetParty() {
    S() = PartyState();
    // Resetting clears the table and invitation and empties the object manager's party list; the
    // status bars are left as they are.
    CObjectManager::party.clear();
}

}  // namespace StatusWindows
