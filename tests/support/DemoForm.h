#pragma once
// The demo package's first form, as the stand-in server's seed holds it.

// Names the form the editor works on: "tc" "dem" "1100m0001", key language "2", version "7.0 ",
// release "b ", customization "dev ".
void setDemoFormIdentity();

// The program script of the form's session: "dem" "1100m000 ".
void setDemoFormScript();
