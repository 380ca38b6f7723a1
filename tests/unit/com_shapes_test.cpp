// Our interfaces have the platform's shapes: each method in the vtable slot where the platform's
// callers look for it (an object's own destructor comes after them).
#include "platform/devenum/devenum.h"
#include "platform/ks/ks.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace {

// A pointer to a virtual member is its byte offset in the vtable plus one (Itanium C++ ABI, also
// mingw-w64's).
template <class Member> size_t Slot(Member member) {
    struct Representation {
        uintptr_t pointer;
        ptrdiff_t adjustment;
    } representation;
    static_assert(sizeof(Member) == sizeof(Representation));
    std::memcpy(&representation, &member, sizeof representation);
    return (representation.pointer - 1) / sizeof(void*);
}

TEST(ComShapes, MethodsSitInThePlatformsSlots) {
    EXPECT_EQ(Slot(&IUnknown::QueryInterface), 0u);
    EXPECT_EQ(Slot(&IUnknown::AddRef), 1u);
    EXPECT_EQ(Slot(&IUnknown::Release), 2u);
    EXPECT_EQ(Slot(&IKsControl::KsProperty), 3u);
    EXPECT_EQ(Slot(&IKsControl::KsMethod), 4u);
    EXPECT_EQ(Slot(&IKsControl::KsEvent), 5u);
    EXPECT_EQ(Slot(&IKsTopologyInfo::get_NumCategories), 3u);
    EXPECT_EQ(Slot(&IKsTopologyInfo::get_NodeName), 7u);
    EXPECT_EQ(Slot(&IKsTopologyInfo::get_NumNodes), 8u);
    EXPECT_EQ(Slot(&IKsTopologyInfo::get_NodeType), 9u);
    EXPECT_EQ(Slot(&IKsTopologyInfo::CreateNodeInstance), 10u);
    EXPECT_EQ(Slot(&IPropertyBag::Read), 3u);
    EXPECT_EQ(Slot(&ICreateDevEnum::CreateClassEnumerator), 3u);
    // An interface is nothing but its table.
    EXPECT_EQ(sizeof(IKsControl), sizeof(void*));
    EXPECT_EQ(sizeof(IKsTopologyInfo), sizeof(void*));
}

} // namespace
