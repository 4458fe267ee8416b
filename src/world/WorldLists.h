// The intrusive lists that tie world objects together (world, dynamic, mobile, light,
// animation, foliage, preview, container contents). Each object carries a link pair per
// list; a list knows which pair through its link accessor. Lists never own their members.
#pragma once

class CObj;

struct ObjLink {
    CObj* next = nullptr;
    CObj* prev = nullptr;
};

struct ObjList {
    // The object's link pair for this list, as a member of the object: reached by an offset
    // rather than a call (objects join and leave lists at every step of a walk).
    using LinkOf = ObjLink CObj::*;

    explicit ObjList(LinkOf linkOf) : link(linkOf) {}

    void Append(CObj* obj);
    void Push(CObj* obj);
    // Inserts obj before pos (pos null: append).
    void InsertBefore(CObj* obj, CObj* pos);
    void Unlink(CObj* obj);
    void Clear() { head = tail = nullptr, count = 0; }
    bool Empty() const { return head == nullptr; }
    CObj* Next(CObj* obj) const;

    CObj* head = nullptr;
    CObj* tail = nullptr;
    int count = 0;
    LinkOf link;
};

namespace WorldLinks {
extern const ObjList::LinkOf World;
extern const ObjList::LinkOf Light;
extern const ObjList::LinkOf Animation;
extern const ObjList::LinkOf Foliage;
extern const ObjList::LinkOf Component;
extern const ObjList::LinkOf Dynamic;  // members are CDynamicObj
extern const ObjList::LinkOf Mobile;   // members are CMobile
extern const ObjList::LinkOf Preview;  // members are CPreviewObj
}  // namespace WorldLinks
