// The measured side of the start-up benchmark: the application's own main() (app/main.cpp,
// compiled in here under another name), linked like the application program, with the
// first-frame probe added.
#include "bench/startup/FirstFrameProbe.h"

#define main quellbreezeMain
#include "app/main.cpp"
#undef main

int main(int argc, char** argv)
{
    return quellbreezeMain(argc, argv);
}
