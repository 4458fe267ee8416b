// Staff record updates: only from the editing server, lengths checked against the packet,
// big-endian multi entries converted before they are stored.
#include "data/CDHDCache.h"
#include "data/StaffUpdates.h"
#include "DataTestEnv.h"

namespace {

using namespace zntest;

// Each test starts the cache on empty data files in hd and shuts it down afterwards, so nothing
// stored carries over.
class StaffTest : public CoreEnv {
protected:
    void SetUp() override {
        CoreEnv::SetUp();
        writeEmptyDataFiles(hd);
        CDHDCache::Options o;
        o.hdPath = hd;
        CDHDCache::setOptions(o);
        CDHDCache::startup();
        CDHDCache::Init();
    }
    void TearDown() override {
        CDHDCache::shutdown();
        CoreEnv::TearDown();
    }
    // Builds a packet of the id, a 16-bit big-endian length that counts the three header bytes,
    // and the body. A 12-byte body gives length 15, so the header is id, 0x00, 0x0F.
    static Bytes Packet(uint8_t id, const Bytes& body) {
        Bytes p = {id, 0, 0};
        p.insert(p.end(), body.begin(), body.end());
        p[1] = uint8_t(p.size() >> 8);
        p[2] = uint8_t(p.size());
        return p;
    }
    // Copies len bytes of a cache item. A missing item gives an empty vector. extra, when given,
    // receives the item's extra value.
    Bytes item(int i, int c, int n, int32_t* extra = nullptr) {
        int32_t len = 0;
        const uint8_t* p = CDHDCache::GetCacheItem(i, c, n, &len, extra);
        return p ? Bytes(p, p + len) : Bytes{};
    }
};

TEST_F(StaffTest, ArtRecordsFromTheEditingServerOnly) {
    Bytes land;
    // The art body is three big-endian words (id 0x10, extra 77 and 0) followed by the 2048-byte
    // land image.
    putBE32(land, 0x10), putBE32(land, 77), putBE32(land, 0);
    Bytes landImage = pattern(3, 3, 2048);
    land.insert(land.end(), landImage.begin(), landImage.end());
    Bytes p = Packet(0x42, land);
    // A false last argument means the packet is not from the editing server, so it is refused and
    // nothing is stored.
    EXPECT_FALSE(StaffUpdates::HandleArtUpdate(p.data(), p.size(), false));
    EXPECT_TRUE(item(3, 4, 0x10).empty());
    ASSERT_TRUE(StaffUpdates::HandleArtUpdate(p.data(), p.size(), true));
    int32_t extra = 0;
    // The image is stored under cache 3, 4 at the art id, and the second word becomes the item's
    // extra.
    EXPECT_EQ(item(3, 4, 0x10, &extra), landImage);
    EXPECT_EQ(extra, 77);
    Bytes cut(p.begin(), p.end() - 1);
    // Dropping the last byte leaves 2047 image bytes, which is too short, so the whole packet is
    // refused.
    EXPECT_FALSE(StaffUpdates::HandleArtUpdate(cut.data(), cut.size(), true)) << "2048 bytes needed";

    // An item image: first word 4, height 2 at offset 6: 4 + 2 × 2 + 8 = 16 bytes.
    Bytes itemBody;
    putBE32(itemBody, 0x4005), putBE32(itemBody, 0), putBE32(itemBody, 0);
    Bytes image = {4, 0, 0, 0, 0, 0, 2, 0, 9, 9, 9, 9, 9, 9, 9, 9, 0xEE, 0xEE};
    itemBody.insert(itemBody.end(), image.begin(), image.end());
    p = Packet(0x42, itemBody);
    ASSERT_TRUE(StaffUpdates::HandleArtUpdate(p.data(), p.size(), true));
    // Only the 16 bytes worked out from the image header are stored; the two trailing 0xEE bytes
    // are not.
    EXPECT_EQ(item(3, 4, 0x4005), Bytes(image.begin(), image.begin() + 16));

    Bytes removal;
    // A third word of 0xFFFFFFFF with no image removes the stored record.
    putBE32(removal, 0x4005), putBE32(removal, 0), putBE32(removal, 0xFFFFFFFF);
    p = Packet(0x42, removal);
    ASSERT_TRUE(StaffUpdates::HandleArtUpdate(p.data(), p.size(), true));
    EXPECT_TRUE(item(3, 4, 0x4005).empty());

    Bytes tooHigh;
    // Id 70000 is refused, and the refusal is shown in one message box.
    putBE32(tooHigh, 70000), putBE32(tooHigh, 0), putBE32(tooHigh, 0xFFFFFFFF);
    p = Packet(0x42, tooHigh);
    EXPECT_FALSE(StaffUpdates::HandleArtUpdate(p.data(), p.size(), true));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].caption, "damn art bug");
}

TEST_F(StaffTest, MultiEntriesAreConvertedFromBigEndian) {
    Bytes body;
    // The body is id 3 and a second word 5, then one 12-byte entry of four 16-bit fields and a
    // 32-bit field, all big-endian.
    putBE32(body, 3), putBE32(body, 5);
    putBE16(body, 0x0102), putBE16(body, 0xFFFF), putBE16(body, 2), putBE16(body, 0), putBE32(body, 1);
    body.push_back(0x77);  // a partial entry: ignored
    Bytes p = Packet(0x92, body);
    EXPECT_FALSE(StaffUpdates::HandleMultiPatch(p.data(), p.size(), false));
    ASSERT_TRUE(StaffUpdates::HandleMultiPatch(p.data(), p.size(), true));
    // Each field is swapped to little-endian: 0x0102 becomes 02 01 and the 32-bit 1 becomes 01 00
    // 00 00. The trailing single byte is not stored.
    EXPECT_EQ(item(13, 14, 3), (Bytes{0x02, 0x01, 0xFF, 0xFF, 2, 0, 0, 0, 1, 0, 0, 0}));
    Bytes huge;
    // Id 0x7FFFFFFF with an empty body is refused.
    putBE32(huge, 0x7FFFFFFF), putBE32(huge, 0);
    p = Packet(0x92, huge);
    EXPECT_FALSE(StaffUpdates::HandleMultiPatch(p.data(), p.size(), true));
}

TEST_F(StaffTest, SkillRecordsAreStoredAsTheyStand) {
    // The skill body is an index byte 9, a big-endian word 42 that becomes the extra, and the name
    // bytes, which are stored unchanged.
    Bytes body = {9};
    putBE32(body, 42);
    body.insert(body.end(), {'H', 'e', 'a', 'l'});
    Bytes p = Packet(0x94, body);
    ASSERT_TRUE(StaffUpdates::HandleSkillPatch(p.data(), p.size(), true));
    int32_t extra = 0;
    EXPECT_EQ(item(15, 16, 9, &extra), (Bytes{'H', 'e', 'a', 'l'}));
    EXPECT_EQ(extra, 42);
    // A length of 6 leaves only the index byte and two bytes of the word after the header, so the
    // packet is refused.
    EXPECT_FALSE(StaffUpdates::HandleSkillPatch(p.data(), 6, true));
}

}  // namespace
