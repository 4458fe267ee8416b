// The player object of the application state: made by the object manager at its start, and
// checked here before the rest of the start-up relies on it.
#include "core/App.h"
#include "core/MemoryManager.h"
#include "core/ZNReport.h"
#include "world/Mobile.h"
#include "world/ObjectManager.h"

bool CApp::LoadPlayerFile() {
    playerObject = CObjectManager::player;
    if (playerObject) playerSerial = playerObject->serial;
    if (!ZN_VALID_OBJECT(playerObject)) {
        ZNReport::error(
            "CApp::LoadPlayerFile: either pointer 'pPlayerObject' is not valid, or the data it points to is not "
            "valid. the program may crash!\n");
        return false;
    }
    return true;
}
