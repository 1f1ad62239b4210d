// The measured side of the start-up benchmark: built from the application's own main
// (app/main.cpp, unchanged) and linked like the application; this file only adds the
// first-frame probe, which installs itself when the application object is made.
#include "bench/startup/FirstFrameProbe.h"
