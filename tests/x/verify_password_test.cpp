// verify_saver_password: it reads the viewer form's handle, which loads the form (its whole
// Load, set-up included) without showing it, and passes the platform's answer on as it is.
#include <gtest/gtest.h>

#include "shell/password.h"
#include "support/files.h"
#include "viewer/form1.h"

TEST(VerifySaverPassword, LoadsTheViewerWithoutShowingItAndPassesThePlatformsOneOn) {
    test::TempDir config;
    test::ScopedEnv config_home("XDG_CONFIG_HOME", config.path().c_str());  // no password set
    test::TempCRoot c_root;
    ASSERT_FALSE(Form1.loaded());

    EXPECT_EQ(EkranKoruYordam::verify_saver_password(), 1);  // not the runtime's true, -1

    EXPECT_TRUE(Form1.loaded());
    EXPECT_FALSE(Form1.shown());
    EXPECT_EQ(Form1.field_of_view, 100);         // Load ran
    EXPECT_FLOAT_EQ(Form1.sphere_scale, 0.6f);   // and the OpenGL set-up with it
    EXPECT_NE(Form1.texture_names.at(0), 0);
}
