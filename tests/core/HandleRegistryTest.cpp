/*
 * Checks that a HandleRegistry handle resolves only while it is registered, and only for its own
 * kind or for Any. A handle stays dead once released, even after its slot index is given to a new
 * object. Each test uses a fresh registry.
 */
#include <gtest/gtest.h>

#include "core/HandleRegistry.h"

TEST(HandleRegistry, ResolvesLiveHandlesOnlyOfTheirKind) {
  HandleRegistry r;
  int a = 1, b = 2;
  uint32_t ha = r.Register(&a, HandleKind::Timer);
  uint32_t hb = r.Register(&b, HandleKind::Sprite);
  EXPECT_NE(ha, 0u);
  EXPECT_NE(ha, hb);
  EXPECT_EQ(r.Resolve(ha, HandleKind::Timer), &a);
  EXPECT_EQ(r.Resolve(ha, HandleKind::Any), &a);
  EXPECT_EQ(r.Resolve(ha, HandleKind::Sprite), nullptr);
  EXPECT_EQ(r.Resolve(0, HandleKind::Any), nullptr);
  // Register never returns zero (checked above), so zero and an all-ones value must both resolve
  // to nothing.
  EXPECT_EQ(r.Resolve(0xFFFFFFFF, HandleKind::Any), nullptr);
  EXPECT_EQ(r.KindOf(hb), HandleKind::Sprite);
}

TEST(HandleRegistry, StaleHandleNeverReachesTheSlotsNextObject) {
  HandleRegistry r;
  int a = 1, b = 2;
  uint32_t ha = r.Register(&a, HandleKind::Timer);
  EXPECT_TRUE(r.Release(ha));
  EXPECT_FALSE(r.Release(ha));
  uint32_t hb = r.Register(&b, HandleKind::Timer);
  // The new handle reuses the released slot, since the bits under kIndexMask match. Only the
  // higher bits tell the two handles apart, which is why the stale ha must now give nullptr.
  EXPECT_EQ(hb & HandleRegistry::kIndexMask, ha & HandleRegistry::kIndexMask);
  EXPECT_EQ(r.Resolve(ha, HandleKind::Timer), nullptr);
  EXPECT_EQ(r.Resolve(hb, HandleKind::Timer), &b);
  // Cycling one slot through every generation retires it rather than reusing
  // an old handle value.
  uint32_t first = r.Register(&a, HandleKind::File);
  uint32_t h = first;
  // Over 5000 release and register rounds, the slot never hands back the first value again.
  for (int i = 0; i < 5000; ++i) {
    r.Release(h);
    h = r.Register(&a, HandleKind::File);
    ASSERT_NE(h, first);
  }
  EXPECT_TRUE(r.ReleaseObject(&b));
  EXPECT_EQ(r.Resolve(hb, HandleKind::Timer), nullptr);
}
