// Ops 16 and 17 show and hide the device's hardware cursor, which on this
// device is the system's mouse pointer; the DirectX 7 build ignores both.
#include "GlTestSupport.h"
#include "render/GraphicCommand.h"
#include "render/gl/DirectXGraphic.h"

TEST(GlCursor, ShowAndHideTheSystemPointer) {
  SKIP_WITHOUT_GL();
  gltest::Rig rig(32, 32);
  DirectXGraphic& r = *rig;
  r.Command(GC_HideCursor);
  EXPECT_FALSE(gl::SystemCursorShown());
  r.Command(GC_HideCursor);
  EXPECT_FALSE(gl::SystemCursorShown());
  r.Command(GC_ShowCursor);
  EXPECT_TRUE(gl::SystemCursorShown());

  gltest::Window window(32, 32);
  DirectXGraphic dx7(16, 0, DeviceProfile::DirectX7());
  ASSERT_EQ(dx7.Init(0, 0, window.handle, 16, 0, 16, 0, 1, 32, 32, 0), 1);
  dx7.Command(GC_HideCursor);
  EXPECT_TRUE(gl::SystemCursorShown());
}
