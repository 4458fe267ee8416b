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
    using LinkOf = ObjLink& (*)(CObj&);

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
ObjLink& World(CObj& o);
ObjLink& Light(CObj& o);
ObjLink& Animation(CObj& o);
ObjLink& Foliage(CObj& o);
ObjLink& Component(CObj& o);
ObjLink& Dynamic(CObj& o);  // members are CDynamicObj
ObjLink& Mobile(CObj& o);   // members are CMobile
ObjLink& Preview(CObj& o);  // members are CPreviewObj
}  // namespace WorldLinks
