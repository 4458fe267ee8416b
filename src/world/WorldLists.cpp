// The intrusive object lists and their link accessors.
#include "world/WorldLists.h"

#include "world/Mobile.h"

void ObjList::Append(CObj* obj) { InsertBefore(obj, nullptr); }

void ObjList::Push(CObj* obj) { InsertBefore(obj, head); }

void ObjList::InsertBefore(CObj* obj, CObj* pos) {
    ObjLink& l = link(*obj);
    l.next = pos;
    l.prev = pos ? link(*pos).prev : tail;
    if (l.prev)
        link(*l.prev).next = obj;
    else
        head = obj;
    if (pos)
        link(*pos).prev = obj;
    else
        tail = obj;
    ++count;
}

void ObjList::Unlink(CObj* obj) {
    ObjLink& l = link(*obj);
    // Not a member: nothing to do (a member has a predecessor or is the head).
    if (!l.prev && head != obj) return;
    if (l.prev)
        link(*l.prev).next = l.next;
    else
        head = l.next;
    if (l.next)
        link(*l.next).prev = l.prev;
    else
        tail = l.prev;
    l.next = l.prev = nullptr;
    --count;
}

CObj* ObjList::Next(CObj* obj) const { return link(*obj).next; }

namespace WorldLinks {
ObjLink& World(CObj& o) { return o.worldLink; }
ObjLink& Light(CObj& o) { return o.lightLink; }
ObjLink& Animation(CObj& o) { return o.animLink; }
ObjLink& Foliage(CObj& o) { return o.foliageLink; }
ObjLink& Component(CObj& o) { return o.componentLink; }
ObjLink& Dynamic(CObj& o) { return static_cast<CDynamicObj&>(o).dynamicLink; }
ObjLink& Mobile(CObj& o) { return static_cast<CMobile&>(o).mobileLink; }
ObjLink& Preview(CObj& o) { return static_cast<CPreviewObj&>(o).previewLink; }
}  // namespace WorldLinks
