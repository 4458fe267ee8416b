// The intrusive object lists and their link accessors.
#include "world/WorldLists.h"

#include "world/Mobile.h"

void ObjList::Append(CObj* obj) { InsertBefore(obj, nullptr); }

void ObjList::Push(CObj* obj) { InsertBefore(obj, head); }

void ObjList::InsertBefore(CObj* obj, CObj* pos) {
    ObjLink& l = obj->*link;
    l.next = pos;
    l.prev = pos ? (pos->*link).prev : tail;
    if (l.prev)
        (l.prev->*link).next = obj;
    else
        head = obj;
    if (pos)
        (pos->*link).prev = obj;
    else
        tail = obj;
    ++count;
}

void ObjList::Unlink(CObj* obj) {
    ObjLink& l = obj->*link;
    // Not a member: nothing to do (a member has a predecessor or is the head).
    if (!l.prev && head != obj) return;
    if (l.prev)
        (l.prev->*link).next = l.next;
    else
        head = l.next;
    if (l.next)
        (l.next->*link).prev = l.prev;
    else
        tail = l.prev;
    l.next = l.prev = nullptr;
    --count;
}

CObj* ObjList::Next(CObj* obj) const { return (obj->*link).next; }

// Constant-initialised: the lists of the object manager are built from them during static
// initialisation.
namespace WorldLinks {
constinit const ObjList::LinkOf World = &CObj::worldLink;
constinit const ObjList::LinkOf Light = &CObj::lightLink;
constinit const ObjList::LinkOf Animation = &CObj::animLink;
constinit const ObjList::LinkOf Foliage = &CObj::foliageLink;
constinit const ObjList::LinkOf Component = &CObj::componentLink;
constinit const ObjList::LinkOf Dynamic = static_cast<ObjList::LinkOf>(&CDynamicObj::dynamicLink);
constinit const ObjList::LinkOf Mobile = static_cast<ObjList::LinkOf>(&CMobile::mobileLink);
constinit const ObjList::LinkOf Preview = static_cast<ObjList::LinkOf>(&CPreviewObj::previewLink);
}  // namespace WorldLinks
